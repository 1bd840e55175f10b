// Texts between the profile's ANSI code page, UTF-8 and the terminal.
//
// The plug-in and the files it reads and writes see 8-bit texts in one ANSI
// code page, as every "A" call of Windows does; only what the command line
// takes from the user and shows to the user is converted, here, through the
// C library's iconv.
#pragma once

#include <string>

#include "devhost/text/codepage.h"

namespace quorbel_cli {

// What a profile that names no code page holds (and every profile made
// before profiles had one): the stand-in's Western European one.
constexpr int DefaultCodePage = devhost::DefaultCodePage;

// Whether texts can be converted to and from cp: iconv knows "CP<cp>" and
// the code page keeps ASCII as it is, as the CLB and CDB formats need.
bool CodePageUsable(int cp);

// The code page's name for people: "windows-1251", "CP866".
std::string CodePageName(int cp);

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

// The terminal's encoding: the locale's character set, UTF-8 when that is
// plain ASCII (the C locale), since nobody means "no letters but ASCII".
const std::string& TerminalEncoding();

// UTF-8 as the terminal shows it; a character it cannot show becomes "?".
std::string ToTerminal(const std::string& utf8);

// Text given on the command line, in the terminal's encoding, as UTF-8.
// False, with error set, when it is not valid in that encoding.
bool FromTerminal(const std::string& text, std::string* utf8, std::string* error);

// The code page of this run: the profile's, or the one --codepage gives.
// What the plug-in's translated texts are converted into.
int RunCodePage();
void SetRunCodePage(int cp);

}  // namespace quorbel_cli
