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

}  // namespace devhost
