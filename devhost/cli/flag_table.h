// The options of the command line (its flags, beside the plug-in's nine
// options of option_list.h), one row each: the parser reads them, the
// help, the manual page and the completion show them, and each command's
// check refuses the ones it does not take.
#pragma once

#include <cstddef>
#include <string>

#include "devhost/cli/arguments.h"

namespace quorbel_cli {

struct FlagRow {
    const char* forms = nullptr;      // as the help shows them: "--profile PATH", "-q, --quiet"
    const char* help = nullptr;       // one paragraph
    const char* names[2] = {};        // the words that select the row; the second may be null
    const char* value = nullptr;      // what its value is, for "needs ..."; null: it takes none
    // Stores the option in c; false, with error set, for a value it refuses.
    // Null for "--", which ends the options.
    bool (*apply)(Flags* c, const std::string& name, const std::string& value, std::string* error) = nullptr;
    unsigned onlyWith = 0;            // the CommandOption bit of the commands that take it; 0: every command
    bool (*given)(const Flags& c) = nullptr;   // whether a run was given it; null when onlyWith is 0
    const char* misplaced = nullptr;  // said when another command is given it, before the commands that take it
    bool misplacedAlone = false;      // misplaced is said alone, without the commands
};

extern const FlagRow FlagRows[];
extern const size_t FlagRowCount;

// The row that name selects, or null.
const FlagRow* FindFlag(const std::string& name);

}  // namespace quorbel_cli
