// The table of the command line's options (its flags).
#include "devhost/cli/flag_table.h"

#include <cstring>

#include "devhost/cli/commands.h"
#include "devhost/cli/options.h"
#include "devhost/cli/terminal_codepage.h"

namespace quorbel_cli {

namespace {

// Shared by the options that take a file name. The file and its given flag change together and
// only once the value is accepted, so a refused value leaves both as they were; when the option is
// repeated, the last name wins.
bool SetFile(std::string* file, bool* given, const std::string& name, const std::string& value, std::string* error)
{
    // Only emptiness is checked here. The error starts with the option as it was passed in, so an
    // empty value for --langpack reads "--langpack needs a file name".
    if (value.empty()) {
        *error = name + " needs a file name";
        return false;
    }
    *file = value;
    *given = true;
    return true;
}

// A switch: the row's only effect is the flag it sets.
template <bool Flags::*Flag>
bool SetFlag(Flags* c, const std::string&, const std::string&, std::string*)
{
    // The member is a template argument, so each switch gets a plain function of its own that fits
    // the row's apply pointer. Giving the switch twice changes nothing more.
    c->*Flag = true;
    return true;
}

// The counterpart of SetFlag for a row's given. Both must name the same member in a row, or the
// row would report on a different switch from the one it sets.
template <bool Flags::*Flag>
bool Given(const Flags& c)
{
    return c.*Flag;
}

// One row serves both --clb and --cdb, so the word that selected it decides the format: 1 for
// --cdb, 0 for --clb.
bool SetFormat(Flags* c, const std::string& name, const std::string&, std::string* error)
{
    int format = name == "--cdb" ? 1 : 0;
    // A negative format means that none was given yet. "--clb --clb" passes, as 0 equals 0, while
    // "--clb --cdb" finds 0 stored, wants 1 and is refused.
    if (c->format >= 0 && c->format != format) {
        *error = "--clb and --cdb cannot be given together";
        return false;
    }
    c->format = format;
    return true;
}

// A row keeps only a pointer into this text, so the string has to live as long as the table and be
// defined above it: within one source file, initialization follows the order of definition.
const std::string CodePageHelp =
    "the ANSI code page of the profile's texts for this run only: " + devhost::OfferedCodePageNumbers(", ") +
    ", or another that the C library's iconv knows as CP<number> and that keeps ASCII as it is (cp1251 and "
    "windows-1251 are taken too); without it, convert's own profile is windows-1252";

}  // namespace

// Fields a row leaves out are null, 0 or false.
const FlagRow FlagRows[] = {
    {.forms = "--profile PATH",
     .help = "the profile database (default: $XDG_DATA_HOME/quorbel/profile.db, else "
             "~/.local/share/quorbel/profile.db; made on first use), or the messenger's own profile, a NAME.dat "
             "file (see below)",
     .names = {"--profile"}, .value = "a file name",
     .apply = [](Flags* c, const std::string& name, const std::string& value, std::string* error) {
         return SetFile(&c->profile, &c->profileGiven, name, value, error);
     }},
    {.forms = "--codepage CP",
     .help = CodePageHelp.c_str(),
     .names = {"--codepage"}, .value = "a code page",
     .apply = [](Flags* c, const std::string&, const std::string& value, std::string* error) {
         // A codePage of 0 counts as not given in this row's given test.
         return devhost::ParseCodePage(value, &c->codePage, error);
     },
     .onlyWith = TakesRunCodePage, .given = [](const Flags& c) { return c.codePage != 0; },
     .misplaced = "--codepage is for one run; 'quorbel codepage CP' sets the profile's code page",
     .misplacedAlone = true},
    {.forms = "--file-codepage N",
     .help = "the code page of the CLB and CDB files for this run only, as the option FileCodePage stores it: "
             "0 for the names as the profile's own bytes (as when none is stored), 65001 for UTF-8, or an ANSI "
             "code page such as 1251; the names are then stored as UTF-8, as the messenger's Unicode version "
             "keeps them",
     .names = {"--file-codepage"}, .value = "a code page",
     .apply = [](Flags* c, const std::string&, const std::string& value, std::string* error) {
         // Here 0 is a value a user may ask for, so given tests for 0 or more, and "not given" has
         // to be negative.
         return ParseFileCodePage(value, &c->fileCodePage, error);
     },
     .onlyWith = TakesFileCodePage, .given = [](const Flags& c) { return c.fileCodePage >= 0; },
     .misplaced = "--file-codepage goes with"},
    {.forms = "--langpack FILE",
     .help = "translate the plug-in's texts with the language pack FILE, a langpack_<language>.txt of the messenger",
     .names = {"--langpack"}, .value = "a file name",
     .apply = [](Flags* c, const std::string& name, const std::string& value, std::string* error) {
         return SetFile(&c->langpack, &c->langpackGiven, name, value, error);
     }},
    {.forms = "--json", .help = "contacts, groups and options as JSON, for scripts (always UTF-8)",
     .names = {"--json"}, .apply = SetFlag<&Flags::json>,
     .onlyWith = TakesJson, .given = Given<&Flags::json>, .misplaced = "--json goes with"},
    {.forms = "--clb, --cdb", .help = "the format of this export or conversion only",
     .names = {"--clb", "--cdb"}, .apply = SetFormat,
     .onlyWith = TakesFormat, .given = [](const Flags& c) { return c.format >= 0; },
     .misplaced = "--clb and --cdb go with"},
    {.forms = "--dry-run", .help = "with import: show what it would do, store nothing",
     .names = {"--dry-run"}, .apply = SetFlag<&Flags::dryRun>,
     .onlyWith = TakesDryRun, .given = Given<&Flags::dryRun>, .misplaced = "--dry-run goes with"},
    {.forms = "--force", .help = "with codepage: change it even where texts would read differently",
     .names = {"--force"}, .apply = SetFlag<&Flags::force>,
     .onlyWith = TakesForce, .given = Given<&Flags::force>, .misplaced = "--force goes with"},
    {.forms = "-q, --quiet",
     .help = "show only what went wrong: the errors and the lines the plug-in refused, not the summaries, "
             "warnings or progress (an import shows how far it has read its file on a terminal, on standard "
             "error)",
     .names = {"-q", "--quiet"}, .apply = SetFlag<&Flags::quiet>},
    {.forms = "-h, --help", .help = "show this help and exit", .names = {"-h", "--help"},
     .apply = SetFlag<&Flags::help>},
    {.forms = "-V, --version", .help = "show the version and exit", .names = {"-V", "--version"},
     .apply = SetFlag<&Flags::version>},
    {.forms = "--", .help = "what follows is no option (a NICK starting with -)", .names = {"--"}},
};
// Counted here because the header declares the array without its size, so sizeof does not work on
// it elsewhere.
const size_t FlagRowCount = sizeof FlagRows / sizeof FlagRows[0];

// The whole word must match: "--json" finds its row, "--jso" or "--profile=x" finds none. The
// result points into the static table and is not to be freed. For "--" it is a row whose apply is
// null, so check that before calling it.
const FlagRow* FindFlag(const std::string& name)
{
    // Rows with a single name leave the second slot null, and comparing a std::string with a null
    // pointer is undefined, hence the test before the comparison. The first matching row wins, so
    // a name should stand in one row only.
    for (const FlagRow& row : FlagRows)
        for (const char* n : row.names)
            if (n != nullptr && name == n)
                return &row;
    return nullptr;
}

}  // namespace quorbel_cli
