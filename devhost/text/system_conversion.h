// Texts as the messenger's database keeps and gives them: ANSI texts in the
// system's code page, UTF-8, and 16-bit characters, converted by the
// system's own calls (off Windows, win32/'s), with no look-alike letters.
// The core converts through these alone, so that what it hands the plug-in
// is what the messenger would.
#pragma once

#include <string>

namespace devhost {

// The system's ANSI code page: the real one on Windows, 1252 (Western
// European) elsewhere until the host names another.
int SystemCodePage();

// A UTF-8 text in codePage, with a ? for each character it lacks (and for
// each byte that is no UTF-8); *fits tells whether none was.
std::string AnsiOfUtf8(const std::string& utf8, int codePage, bool* fits = nullptr);
// A UTF-8 text in codePage as Windows gives it with look-alike letters: a
// Latin letter with a mark that the code page lacks as its bare letter
// (windows-1251: "Zoë" is "Zoe"), anything else it lacks as ?.
std::string AnsiLookAlikeOfUtf8(const std::string& utf8, int codePage);
// A text of codePage as UTF-8.
std::string Utf8OfAnsi(const std::string& ansi, int codePage);
// UTF-8 as the little-endian bytes of 16-bit characters, and back; what is
// no UTF-8, or a lone surrogate, becomes U+FFFD.
std::string Utf16OfUtf8(const std::string& utf8);
std::string Utf8OfUtf16(const std::string& utf16);

}  // namespace devhost
