// How the command line shows the host's 8-bit texts.
#pragma once

#include <string>

namespace quorbel_cli {

// A text as a JSON string, quotes included. A text that is valid UTF-8 is
// kept as it is; any other is read byte by byte as Latin-1.
std::string JsonString(const std::string& bytes);

// A text for the terminal: control characters are written as \r, \t or
// \xNN (the C1 controls too: \x9b in an 8-bit text, \xc2\x9b in UTF-8); a
// line feed too unless newlineIndent is given, in which case each line after
// the first starts with that many spaces.
std::string Printable(const std::string& bytes, int newlineIndent = -1);

// Columns needed to show the text (a UTF-8 sequence counts once).
size_t DisplayWidth(const std::string& text);

// Whether text holds only printable ASCII (0x20 to 0x7E), which every code
// page and terminal shows as it is.
bool PlainAscii(const std::string& text);

// The ASCII letters of a folded to lower case.
std::string Lower(std::string a);

}  // namespace quorbel_cli
