// The stand-in messenger's language pack, read from a file in the
// messenger's own format (langpack_<language>.txt):
//
//   Miranda Language Pack Version 1        first line, after a UTF-8 byte-order mark if any
//   Language: Deutsch                      header lines "Key: value" up to the first "[" line
//   Locale: 0407                           (Language, Locale, Authors, Author-email,
//   ; a comment                             Last-Modified-Using, Plugins-included)
//   [Done]                                 an English text,
//   Fertig                                 its translation; a second line joins the first
//                                          with a line break
//
// Lines starting with ";" are comments, blank lines are skipped. In English
// texts and translations "\n", "\t" and "\r" stand for a line break, a tab
// and a CR, and a backslash before any other character for that character.
// A file with a byte-order mark is UTF-8; one without is in the ANSI code
// page of its Locale.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace devhost {

struct Langpack {
    std::string language;        // the header's Language, as written
    unsigned locale = 0;         // the header's Locale; 0 when it has none
    int fileCodePage = 0;        // what the file was read as: 65001 (UTF-8) or an ANSI code page
    // English text -> translation, both in the target code page; an English
    // text left untranslated has no entry.
    std::map<std::string, std::string> translations;
};

// Reads the language pack at path, converting its texts into the code page
// targetCodePage (the code page of the texts the plug-in handles). False,
// with error set, when the file cannot be read or is no language pack. An
// entry that cannot be used (its translation asks for other format codes
// than its English text, or holds characters the target code page lacks)
// adds a warning naming it and is left out, so its English text shows.
bool ReadLangpack(const std::string& path, int targetCodePage, Langpack* pack, std::vector<std::string>* warnings,
                  std::string* error);

// The same over the file's content; name stands for the file in the messages.
bool ParseLangpack(const std::string& content, const std::string& name, int targetCodePage, Langpack* pack,
                   std::vector<std::string>* warnings, std::string* error);

}  // namespace devhost
