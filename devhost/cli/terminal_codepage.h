// Texts between UTF-8 and the terminal, and the run's code page.
//
// The plug-in and the files it reads and writes see 8-bit texts in one ANSI
// code page, as every "A" call of Windows does; only what the command line
// takes from the user and shows to the user is converted: between that code
// page and UTF-8 by the stand-in's text room (user_codepage.h, which the
// command line's files take from here), between UTF-8 and the terminal here.
#pragma once

#include <string>

#include "devhost/text/user_codepage.h"

namespace quorbel_cli {

// The terminal's encoding: the locale's character set, UTF-8 when that is
// plain ASCII (the C locale), since nobody means "no letters but ASCII".
const std::string& TerminalEncoding();

// UTF-8 as the terminal shows it; a character it cannot show becomes "?".
std::string ToTerminal(const std::string& utf8);
// Whether the terminal takes UTF-8, which ToTerminal then leaves as it is.
bool TerminalIsUtf8();

// Text given on the command line, in the terminal's encoding, as UTF-8.
// False, with error set, when it is not valid in that encoding.
bool FromTerminal(const std::string& text, std::string* utf8, std::string* error);

// The code page of this run: the profile's, or the one --codepage gives.
// What the plug-in's translated texts are converted into.
int RunCodePage();
void SetRunCodePage(int cp);

}  // namespace quorbel_cli
