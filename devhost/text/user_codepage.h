// Code pages as the user names them and reads their texts (off Windows,
// through iconv): whether one can be used, its name and how it is given, the
// ones offered, its bytes shown as UTF-8 and UTF-8 given as its bytes.
#pragma once

#include <cstddef>
#include <string>

#include "devhost/text/codepage.h"

namespace devhost {

// Whether cp can be a profile's code page: an ANSI code page (so not 65001,
// UTF-8) that iconv knows and that keeps ASCII as it is, as the CLB and CDB
// formats need.
bool CodePageUsable(int cp);

// The code page's name for people: "windows-1251", "CP866", "UTF-8".
std::string CodePageName(int cp);

// A code page the command line offers for a profile's texts: its help and
// its completion list these, and a code page it cannot use is answered with
// them; any other that can be used is taken too.
struct OfferedCodePage {
    int number;
    const char* name;            // what it is for, as people call it
};
inline constexpr OfferedCodePage OfferedCodePages[] = {
    {1250, "Central European"}, {1251, "Cyrillic"}, {1252, "Western European"}, {1253, "Greek"},
    {1254, "Turkish"},          {1257, "Baltic"},   {866, "DOS Cyrillic"},
};

// Their numbers in that order, separator between each two.
std::string OfferedCodePageNumbers(const std::string& separator);

// Reads a code page as the command line takes it: "1251", "cp1251" or
// "windows-1251". False, with error set, for anything else or a code page
// that cannot be used.
bool ParseCodePage(const std::string& text, int* cp, std::string* error);

// How Decode shows a byte that the code page does not define.
enum class UndefinedByte {
    Escape,      // as \xNN, for the terminal
    Replace,     // as U+FFFD, for JSON
};

// The code page's bytes as UTF-8.
std::string DecodeCodePage(const std::string& bytes, int cp, UndefinedByte undefined);

// UTF-8 as the code page's bytes. False, with error set and out unchanged,
// when text is not UTF-8 or holds a character that the code page cannot
// hold; error names the character and the code page.
bool EncodeCodePage(const std::string& utf8, int cp, std::string* out, std::string* error);

// The length of the UTF-8 sequence at s[at], its code point in *code; 0 when
// no valid sequence starts there (overlong forms, surrogates and values past
// U+10FFFF included).
size_t Utf8Sequence(const std::string& s, size_t at, unsigned* code);

// The position of the first byte of utf8 that is not part of a valid UTF-8
// sequence; utf8.size() when there is none.
size_t FirstInvalidUtf8(const std::string& utf8);

}  // namespace devhost
