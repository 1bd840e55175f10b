// The translation template, read through the stand-in's own language pack.
#include "tests/support/langpack_template.h"

#include <sstream>
#include <vector>

#include "devhost/text/codepage.h"
#include "devhost/text/langpack.h"
#include "tests/support/fixture.h"

namespace testing_support {

std::string LangpackTemplatePath()
{
    return PlatformPath(QUORBEL_BINARY_DIR "/K_Quorbel-langpack-template.txt");
}

const std::set<std::string>& LangpackTemplateTexts(std::string* problem)
{
    // The template is read once per process. Later calls return the same set and report the same
    // problem, and a failed read is not tried again, since the flag is set before the work starts.
    static std::set<std::string> texts;
    static std::string why;
    static bool read = false;
    if (!read) {
        read = true;
        std::string body = ReadFileBytes(LangpackTemplatePath());
        // Each text translated as itself, so that the language pack's own
        // reader unescapes it and keeps it as an entry.
        std::string pack = "Miranda Language Pack Version 1\r\nLocale: 0409\r\n";
        std::istringstream in(body);
        for (std::string line; std::getline(in, line);) {
            pack += line + "\n";
            // An entry "[Browse]" is followed by a line "Browse", its own translation. The '\r'
            // must go first, or cutting two characters would drop it and leave the closing bracket
            // in the text.
            if (!line.empty() && line[0] == '[') {
                if (line.back() == '\r')
                    line.pop_back();
                pack += line.substr(1, line.size() - 2) + "\n";
            }
        }
        devhost::Langpack parsed;
        std::vector<std::string> warnings;
        if (body.empty())
            why = "the template " + LangpackTemplatePath() + " is missing or empty";
        else if (!devhost::ParseLangpack(pack, "template", devhost::DefaultCodePage, &parsed, &warnings, &why))
            why = "the template does not read: " + why;
        else if (!warnings.empty())
            why = "the template reads with a warning: " + warnings[0];
        // The texts are collected even when the template gave a warning, so callers must look at
        // the problem as well as the set.
        for (const auto& entry : parsed.translations)
            texts.insert(entry.first);
    }
    if (problem != nullptr)
        *problem = why;
    return texts;
}

}  // namespace testing_support
