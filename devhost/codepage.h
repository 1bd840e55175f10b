// Code pages of the stand-in messenger's texts: the ANSI code page of a
// Windows locale, and conversion between code pages (codepage_native.cpp
// through iconv, codepage_windows.cpp through the system's own tables).
#pragma once

#include <string>

namespace devhost {

constexpr int CodePageUtf8 = 65001;
// The plug-in's texts when nothing says otherwise: Western European.
constexpr int DefaultCodePage = 1252;

// The ANSI code page of the Windows locale lcid (0407 German: 1252, 0419
// Russian: 1251); 0 for a locale without one, or one this table lacks.
int AnsiCodePageOfLocale(unsigned lcid);

// Converts text from code page from into code page to. False, with out
// unspecified, when the text is not valid in from, a character of it has no
// place in to, or a code page is unknown to the platform.
bool ConvertCodePage(const std::string& text, int from, int to, std::string* out);

// A UTF-8 text in the code page, with a ? for each character the code page
// cannot hold (and for each byte that is no UTF-8): what the messenger's
// database gives an ANSI read of a UTF-8 text.
std::string LossyFromUtf8(const std::string& utf8, int codePage);

// UTF-8 and the little-endian bytes of 16-bit characters, both ways; a byte
// that is no UTF-8, or a lone surrogate, gives false.
bool Utf16FromUtf8(const std::string& utf8, std::string* utf16);
bool Utf8FromUtf16(const std::string& utf16, std::string* utf8);

// The code page of the system the stand-in runs on: the real one on
// Windows, DefaultCodePage elsewhere.
int SystemCodePage();

}  // namespace devhost
