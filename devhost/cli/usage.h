// What the command line says about itself: `quorbel --help`, the manual page
// quorbel.1 and the bash completion are all made from the command table and
// the tables here, so that they cannot disagree.
#pragma once

#include <string>

namespace quorbel_cli {

// The offered code pages, as the completion's words.
const char* ListedCodePages();

// A command or an option: its forms, and what it does.
struct UsageItem {
    const char* forms;           // one form a line: "add ICQ UIN NICK [GROUP]\nadd JABBER JID NICK [GROUP]"
    const char* text;            // one paragraph
};

// A section after the options. Its text is paragraphs separated by an empty
// line; a line that starts with two spaces is an example, kept as it is.
struct UsageNote {
    const char* title;           // the manual page's section name
    const char* text;
};

extern const UsageNote UsageNotes[];
extern const size_t UsageNoteCount;

// `quorbel --help`.
std::string HelpText();

// quorbel.1, in the man macros.
std::string ManualPage(const std::string& version);

// The bash completion of the commands and options.
std::string BashCompletion();

}  // namespace quorbel_cli
