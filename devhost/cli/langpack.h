// The translation file that stands in for the messenger's language pack.
//
// One translation a line: the English text, "=", the translated text.
// "\n" stands for a line break, "\t" for a tab, "\=" for an "=" and "\\" for
// a backslash; empty lines and lines starting with "#" are skipped. A
// translation must hold the same format codes (%d, %s, ...) in the same
// order as its English text, since the plug-in fills it in: one that does
// not is refused with a warning.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quorbel_cli {

// The format codes of a text, in order ("%%" is none).
std::vector<std::string> FormatCodes(const std::string& text);

// Reads the file into translations. False, with error set, when the file
// cannot be read; a line that cannot be used adds a warning and is skipped.
bool ReadLangpack(const std::string& path, std::map<std::string, std::string>* translations,
                  std::vector<std::string>* warnings, std::string* error);

// The same over the file's content; name is used in the warnings.
void ParseLangpack(const std::string& content, const std::string& name,
                   std::map<std::string, std::string>* translations, std::vector<std::string>* warnings);

}  // namespace quorbel_cli
