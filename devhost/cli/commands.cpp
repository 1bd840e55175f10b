// The command table and the small functions its rows name.
#include "devhost/cli/commands.h"

#include "host/sizes.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "devhost/cli/checks.h"
#include "devhost/cli/codepage_command.h"
#include "devhost/cli/contacts.h"
#include "devhost/cli/exit_codes.h"
#include "devhost/cli/flag_table.h"
#include "devhost/cli/options.h"
#include "devhost/cli/output.h"
#include "devhost/cli/streams.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/text.h"
#include "devhost/cli/undo_command.h"

namespace quorbel_cli {

namespace {

using devhost::profile::Changes;

// "-" as it is, for standard input or output; any other path made absolute.
std::string PathOrStream(const std::string& word)
{
    // The stream name is compared before the path is made absolute, or "-" would become a file of
    // that name in the current directory. Only the exact word matches, so "./-" still names a real
    // file.
    return word == StandardStreamName ? word : Absolute(word);
}

// Shared by import and export, which both take one file and count as changing the profile. On a
// wrong number of words it sets error and leaves r as it was.
bool OneFile(const char* name, Request* r, std::string* error)
{
    if (r->words.size() != 1) {
        *error = std::string(name) + " takes one file name";
        return false;
    }
    // Only r->file is made absolute; r->words keeps what the user typed, which later code still
    // reads for the extension and for messages.
    r->file = PathOrStream(r->words[0]);
    r->changes = true;
    return true;
}

bool NoWords(const char* name, const Request& r, std::string* error)
{
    if (r.words.empty())
        return true;
    *error = std::string(name) + " takes no arguments";
    return false;
}

bool ParseImport(const Flags&, Request* r, std::string* error)
{
    return OneFile("import", r, error);
}

// The format an export or a conversion writes, 0 CLB or 1 CDB: the flag's,
// else the extension's; -1 when neither says.
int FormatFor(int flag, const std::string& path)
{
    // 0 is a real choice, CLB, so the test is for a negative flag and not for a zero one.
    if (flag >= 0)
        return flag;
    // The comparison ignores case: "List.CDB" gives 1 and "list.clb" gives 0. "list.txt" gives -1,
    // and so do "-" and a file named just ".cdb", since neither of these two has an extension.
    std::string extension = Lower(std::filesystem::path(path).extension().string());
    return extension == ".cdb" ? 1 : extension == ".clb" ? 0 : -1;
}

// Any other name than *.clb or *.cdb gets the stored format, as the plug-in's
// own export does.
bool ParseExport(const Flags& c, Request* r, std::string* error)
{
    if (!OneFile("export", r, error))
        return false;
    // A result of -1 is no error here; it is handed on to the session's Export as the request for
    // the stored format.
    r->format = FormatFor(c.format, r->words[0]);
    return true;
}

bool ParseConvert(const Flags& c, Request* r, std::string* error)
{
    if (r->words.size() != 2) {
        *error = "convert takes a CLB file or CDB list and the file to write";
        return false;
    }
    // r->changes is not set here, unlike in OneFile, because a conversion works on a profile of
    // its own and leaves the user's alone. The input goes to file and the output to target, the
    // same members the command's row names for "-".
    r->file = PathOrStream(r->words[0]);
    r->target = PathOrStream(r->words[1]);
    r->format = FormatFor(c.format, r->target);
    // Where export falls back on the stored format, a conversion has to know its format from the
    // command line. Writing to "-" therefore needs --clb or --cdb, as that name has no extension.
    if (r->format < 0) {
        *error = "convert cannot tell the format of " + r->words[1] +
                 " by its name: give --cdb or --clb, or end the name in .cdb or .clb";
        return false;
    }
    return true;
}

bool ParseAdd(const Flags&, Request* r, std::string* error)
{
    r->changes = true;
    // The contact is only read from the words at this point, as the run's code page is not passed
    // to parsing. PrepareAdd encodes it later, before RunAddCommand hands it to the host.
    return ParseNewContact(r->words, &r->contact, error);
}

bool ParseContacts(const Flags&, Request* r, std::string* error)
{
    return NoWords("contacts", *r, error);
}

bool ParseGroups(const Flags&, Request* r, std::string* error)
{
    return NoWords("groups", *r, error);
}

bool ParseOptions(const Flags&, Request* r, std::string* error)
{
    if (!ParseAssignments(r->words, &r->assignments, &r->fileCodePage, error))
        return false;
    // Without words nothing is assigned and the command only shows the options, so it must not
    // count as a change. A fileCodePage of 0 counts as given; only a negative one means that it
    // was left out.
    r->changes = !r->assignments.empty() || r->fileCodePage >= 0;
    return true;
}

bool ParseCodePageCommand(const Flags&, Request* r, std::string* error)
{
    if (r->words.size() > 1) {
        *error = "codepage takes at most one code page";
        return false;
    }
    if (r->words.size() == 1 && !devhost::ParseCodePage(r->words[0], &r->codePage, error))
        return false;
    // 0 stands for no code page given, which RunCodePageCommand takes as the request to show the
    // current one. "codepage 1251" sets 1251 and counts as a change, while plain "codepage" does
    // not.
    r->changes = r->codePage != 0;
    return true;
}

bool ParseStart(const Flags&, Request* r, std::string* error)
{
    // Starting takes no words, yet it counts as a change because the start-up runs can import
    // contacts.
    r->changes = true;
    return NoWords("start", *r, error);
}

bool PrepareAdd(Request* r, int cp, std::string* error)
{
    // This is the last point where the request can be altered: the run functions get it as const,
    // so the encoded texts have to be in r->contact by then.
    return EncodeNewContact(&r->contact, cp, error);
}

int RunImport(Session* s, const Flags&, const Request& r)
{
    return s->Import(r.file);
}

// What an export wrote to the spool goes on to standard output.
int Sent(int result, const std::string& spooled, const Request& r)
{
    std::string error;
    // The order of the tests matters, as the last one does the sending. A failed export returns
    // first, so an incomplete spool never reaches standard output, and a run that writes to a real
    // file sends nothing. Only a failure to send turns a success into ExitFailed.
    if (result != ExitSuccess || !r.toStandardOutput || SendToStandardOutput(spooled, &error))
        return result;
    Say(error);
    return ExitFailed;
}

int RunExport(Session* s, const Flags&, const Request& r)
{
    // r.file is passed both as the file to write and as the spool to send on; Sent looks at it
    // only when the output goes to standard output.
    return Sent(s->Export(r.file, r.format), r.file, r);
}

// The plug-in's export makes an empty file where it saves no contact and
// found none there before, as a menu export always did. A conversion has no
// earlier file to keep that way, and an empty one would pass for a list that
// was converted, so it takes the empty file away again (an export that
// saved a contact wrote at least its line).
int WithoutEmptyTarget(int result, bool targetWasThere, const Request& r)
{
    // lstat does not follow links, so a symbolic link at the target is never removed, even when it
    // leads to an empty file. The file goes only if it is regular, has size 0 and was not there
    // before the run. The spool of a run to standard output is left alone.
    struct stat st;
    if (targetWasThere || r.toStandardOutput || lstat(r.target.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode) || st.st_size != 0)
        return result;
    // The message appears only once the file is really gone. The exit status stays that of the
    // export, so a conversion without contacts can still succeed.
    if (unlink(r.target.c_str()) == 0)
        Say("no file was written to " + r.words[1] + ": there was no contact to write");
    return result;
}

int RunConvert(Session* s, const Flags&, const Request& r)
{
    s->SummarizeAsConversion(r.fromStandardInput ? "standard input" : r.words[0],
                             r.toStandardOutput ? "standard output" : r.words[1]);
    struct stat st;
    // This has to be looked up before the export, which creates the file; afterwards a new empty
    // file could not be told from one the user already had.
    const bool targetWasThere = lstat(r.target.c_str(), &st) == 0;
    int result = s->Import(r.file);
    // A failed import ends the run before the export, so OUT is neither created nor overwritten.
    if (result != ExitSuccess)
        return result;
    // The steps run from the inside out: the export writes the target, Sent passes it on when
    // standard output was asked for, and only then is an empty file taken away.
    result = WithoutEmptyTarget(Sent(s->Export(r.target, r.format), r.target, r), targetWasThere, r);
    const std::string loss = s->ConversionLoss(r.format);
    // What the target format could not carry is a remark and not a failure: it leaves the exit
    // status alone, and is dropped after a failed export or in a quiet run.
    if (result == ExitSuccess && !loss.empty() && !Quiet())
        Say(loss);
    return result;
}

int RunAddCommand(Session* s, const Flags&, const Request& r)
{
    return RunAdd(s->host(), r.contact);
}

int RunContacts(Session* s, const Flags& c, const Request&)
{
    int result = ListContacts(s->host(), s->store().Listing(), c.json);
    // The note is plain text on standard output, so it is left out with --json, where it would
    // break the JSON for whatever parses it. It does not affect the exit status, which is that of
    // the listing.
    const std::string note = c.json ? "" : s->store().CodePageNote(RunCodePage());
    if (!note.empty())
        printf("%s\n", note.c_str());
    return result;
}

int RunGroups(Session* s, const Flags& c, const Request&)
{
    return ListGroups(s->host(), c.json);
}

int RunOptions(Session* s, const Flags& c, const Request& r)
{
    // ApplyOptions is called only when there are assignments, because applying stores the nine
    // paths and switches together. Calling it for plain "options" would turn a look at the
    // settings into a write, and "FileCodePage" given alone would store the other nine as well.
    if (!r.assignments.empty())
        ApplyOptions(s->host(), r.assignments, s->store().KeepsWindowsPaths());
    if (r.fileCodePage >= 0)
        StoreFileCodePage(s->host(), r.fileCodePage);
    // The options are shown after both stores, so the output tells what is in force now and not
    // what was there before.
    return ShowOptions(s->host(), c.json);
}

int RunCodePageCommandRow(Session* s, const Flags& c, const Request& r)
{
    return RunCodePageCommand(s->host(), s->store(), r.codePage, c.force);
}

// The start-up runs are all it does; their refused lines count as an import's.
int RunStart(Session* s, const Flags&, const Request&)
{
    s->lineProblems = s->state().refusedLines;
    // Refused lines do not fail the command here; they are only handed to the session through
    // lineProblems, and the status follows StartedFine.
    return s->StartedFine() ? ExitSuccess : ExitFailed;
}

// Run before any profile is looked at, so it checks its options itself.
int RunUndo(Session*, const Flags& c, const Request& r)
{
    std::string error;
    // The pointer is used without a test for null, so a row named "undo" has to stay in Commands.
    // That row takes no option, so each flag tied to certain commands is refused here. The session
    // is null for this command and must not be used.
    if (!CommandTakes(*FindCommand("undo"), c, &error))
        return Usage(error);
    return RunUndoCommand(c, r);
}

int RunHelp(Session*, const Flags&, const Request&)
{
    PrintHelp();
    return ExitSuccess;
}

// What every command that loads the plug-in takes: a code page for its run.
constexpr unsigned Plain = TakesRunCodePage;

// "a", "a and b", "a, b and c": the commands that take option.
std::string CommandsTaking(CommandOption option)
{
    // The names are taken from the table, so a message about a misplaced option stays right when a
    // row gains or loses a bit. Rows that open no profile are passed over. TakesDryRun gives
    // "import", TakesFormat gives "export and convert", and TakesJson gives "contacts, groups and
    // options".
    std::vector<std::string> names;
    for (size_t i = 0; i < CommandCount; ++i)
        if (Commands[i].profile != ProfileUse::None && (Commands[i].takes & option) != 0)
            names.push_back(Commands[i].name);
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// The help of "options NAME=VALUE...", with the longest path the options page stores.
const std::string StoreOptionsHelp =
    "store the options as the options page's Apply does (the nine paths and switches all together, "
    "FileCodePage only when it is given); switches take 1/0, on/off, "
    "yes/no or true/false, paths at most " + std::to_string(OptionPathChars) + " characters";

}  // namespace

// Fields a row leaves out are null, false or none.
const CommandRow Commands[] = {
    {.name = "import",
     .usage = {{"import [--dry-run] FILE",
                "import the CLB file or CDB list FILE (the main-menu import); with --dry-run, show the problems the import "
                "would report and the numbers it would reach, and store nothing"}, {}},
     .parse = ParseImport, .check = CheckImportFile, .fileFromInput = &Request::file, .profile = ProfileUse::User,
     .makesProfile = true, .changes = Changes::Contacts, .loadsPlugin = true, .takes = Plain | TakesDryRun | TakesFileCodePage,
     .completesFiles = true, .beforePlugin = WarnOfUtf8Clb, .run = RunImport},
    {.name = "export",
     .usage = {{"export [--clb|--cdb] FILE",
                "export the profile to FILE (the main-menu export): as CLB or CDB by the flag, else by the "
                "extension .clb or .cdb of FILE, else in the stored format; the flag or the extension is for this "
                "run only"}, {}},
     .parse = ParseExport, .check = CheckExportFile, .refuse = RefuseExportOverProfile,
     .fileToOutput = &Request::file, .profile = ProfileUse::User, .changes = Changes::Bookkeeping, .loadsPlugin = true,
     .takes = Plain | TakesFormat | TakesFileCodePage, .completesFiles = true, .run = RunExport},
    {.name = "convert",
     .usage = {{"convert [--clb|--cdb] IN OUT",
                "turn the CLB file or CDB list IN into OUT, as CDB or CLB by the flag, else by the extension .cdb or .clb of "
                "OUT, through the plug-in's import and export on a profile of its own that lives in memory; the "
                "user's profile is not touched, the problems show as for an import, and the summary tells how "
                "many contacts were read from IN and written to OUT"}, {}},
     .parse = ParseConvert, .check = CheckConvertFiles, .refuse = RefuseConvertOverProfile,
     .fileFromInput = &Request::file, .fileToOutput = &Request::target, .profile = ProfileUse::Own,
     .loadsPlugin = true, .takes = Plain | TakesFormat | TakesFileCodePage, .completesFiles = true,
     .beforePlugin = WarnOfUtf8Clb, .run = RunConvert},
    {.name = "add",
     .usage = {{"add ICQ UIN NICK [GROUP]\nadd JABBER JID NICK [GROUP]",
                "add a contact; a nested GROUP is written with \\ between its levels (Friends\\Work), and every "
                "level that is missing is created"}, {}},
     .parse = ParseAdd, .profile = ProfileUse::User, .makesProfile = true, .changes = Changes::Contacts,
     .loadsPlugin = true, .prepare = PrepareAdd, .takes = Plain,
     .firstWords = "ICQ JABBER", .run = RunAddCommand},
    {.name = "contacts",
     .usage = {{"contacts", "list the contacts: protocol, UIN or JID, nickname, group"}, {}},
     .parse = ParseContacts, .profile = ProfileUse::User, .shows = ContactsShown, .listsContacts = true,
     .takes = Plain | TakesJson,
     .run = RunContacts},
    {.name = "groups",
     .usage = {{"groups", "list the groups, each with the number that a CDB file gives it"}, {}},
     .parse = ParseGroups, .profile = ProfileUse::User, .shows = GroupsShown, .takes = Plain | TakesJson,
     .run = RunGroups},
    {.name = "options",
     .usage = {{"options", "show the plug-in's ten options and their defaults"},
               {"options NAME=VALUE...", StoreOptionsHelp.c_str()}},
     .parse = ParseOptions, .refuse = RefuseExportPathOverProfile, .profile = ProfileUse::User, .makesProfile = true,
     .changes = Changes::Settings,
     .takes = Plain | TakesJson, .completesOptions = true, .run = RunOptions},
    {.name = "codepage",
     .usage = {{"codepage", "show the profile's code page, as a number (1252 for a new profile)"},
               {"codepage [--force] CP",
                "make CP the profile's code page; refused while the profile holds texts with bytes of 0x80 and "
                "above, which would read differently, unless --force is given (the bytes stay as they are, only "
                "their reading changes)"}},
     .parse = ParseCodePageCommand, .profile = ProfileUse::User, .makesProfile = true, .changes = Changes::Settings,
     .takes = TakesForce, .firstWords = ListedCodePages(),
     .run = RunCodePageCommandRow},
    {.name = "start",
     .usage = {{"start", "only start the messenger: the start-up runs"}, {}},
     .parse = ParseStart, .profile = ProfileUse::User, .changes = Changes::Contacts, .loadsPlugin = true,
     .takes = Plain, .startsMessenger = true,
     .run = RunStart},
    {.name = "undo",
     .usage = {{"undo",
                "put the profile back as it was before quorbel's last change of its contacts or settings (by import, "
                "add, options, codepage or start), from the one copy of it kept beside it as PROFILE.before-last-change; "
                "refused, and nothing changed, while another program has the profile open and when anything else has "
                "written it since (the messenger, say)"}, {}},
     .profile = ProfileUse::None, .run = RunUndo},
    {.name = "help", .usage = {{"help", "this text"}, {}}, .profile = ProfileUse::None, .run = RunHelp},
};
// The size can be taken only here, where the whole array is seen; the header declares it without a
// length, so other files need this count. The options row keeps a pointer into StoreOptionsHelp,
// so that string must stay defined above the table and must not be changed later.
const size_t CommandCount = sizeof Commands / sizeof Commands[0];

// The name must match exactly, in case and in full; abbreviations are not found. The pointer leads
// into the static table, so the caller neither owns nor frees it.
const CommandRow* FindCommand(const std::string& name)
{
    for (size_t i = 0; i < CommandCount; ++i)
        if (name == Commands[i].name)
            return &Commands[i];
    return nullptr;
}

// Stops at the first misplaced flag in the order of FlagRows, so one message is given even when
// several flags do not fit.
bool CommandTakes(const CommandRow& row, const Flags& c, std::string* error)
{
    for (size_t i = 0; i < FlagRowCount; ++i) {
        const FlagRow& option = FlagRows[i];
        // A flag with onlyWith 0 goes with every command, and for the others one shared bit is
        // enough. For a flag tied to TakesDryRun (4), export's takes is 16 + 2 + 32 = 50, which
        // shares no bit with 4, so the flag is refused and the message ends in "import".
        if (option.onlyWith == 0 || !option.given(c) || (row.takes & option.onlyWith) != 0)
            continue;
        *error = option.misplacedAlone
                     ? std::string(option.misplaced)
                     : std::string(option.misplaced) + " " + CommandsTaking(static_cast<CommandOption>(option.onlyWith));
        return false;
    }
    return true;
}

}  // namespace quorbel_cli
