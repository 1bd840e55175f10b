// The `quorbel` program's arguments: bad ones refused in clear words; --help and --version need no profile.
#include <regex>
#include <string>
#include <vector>

#include "host/sizes.h"
#include "tests/support/cli_run.h"

namespace {

using namespace cli_tests;

// Runs one table of bad command lines against a profile that already holds contacts. Each row must
// give its exit status, put its words on standard error and leave the state as it was.
TEST_F(CliTest, BadInputGetsAClearMessageAndChangesNothing)
{
    // The profile must not be empty: the row "UIN already there" needs the contact 12345678 (Anna)
    // in it, and a lost contact can only show if there was one.
    ImportExample();
    std::string before = State();
    // The length is given because the text holds a NUL: 14 bytes up to the line break, then three
    // binary ones, 17 in all. Without it the string would end at the NUL and the file would hold
    // no binary data.
    WriteTemp("binary.clb", std::string("Friends;1;a;\r\n\0\x01\x02", 17));
    WriteTemp("afile", "x");
    // With the slash put before it the path has 301 characters, so its row holds only while
    // OptionPathChars is below that.
    const std::string longPath(300, 'p');
    // In these rows 2 stands for a command line or setting that is wrong in itself, and 1 for a
    // well-formed request that fails on a file, a folder or the profile's contents. The field says
    // is a fragment, found anywhere in the message.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit;
        std::string says;
    } cases[] = {
        {"missing CLB", {"import", TempPath("missing.clb")}, 1, "cannot import " + TempPath("missing.clb") + ": No such file or directory"},
        {"CLB is a folder", {"import", folder_}, 1, "it is a folder"},
        {"binary CLB", {"import", TempPath("binary.clb")}, 1, "it is not a CLB file: it holds binary data"},
        {"export folder missing", {"export", TempPath("nowhere/out.cdb")}, 1, "the folder " + TempPath("nowhere") + " does not exist"},
        {"export folder is a file", {"export", TempPath("afile/out.cdb")}, 1, TempPath("afile") + " is not a folder"},
        {"export path is a folder", {"export", folder_}, 1, "it is a folder"},
        {"disk full", {"export", "/dev/full"}, 1, "[Error] Error writing to the file. Is the disk full?"},
        {"unknown option name", {"options", "ClbFile=x"}, 2, "unknown option name \"ClbFile\"; the options are ClbPath, ExportPath"},
        {"switch of the wrong kind", {"options", "ImportMenu=1", "StartupImport=maybe"}, 2, "StartupImport is a switch"},
        {"path too long", {"options", "ExportPath=/" + longPath}, 2, "ExportPath takes a path of at most " + std::to_string(OptionPathChars) + " characters"},
        {"no NAME=VALUE", {"options", "ImportMenu"}, 2, "options takes NAME=VALUE"},
        {"unknown command", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {"unknown flag", {"contacts", "--frobnicate"}, 2, "unknown option --frobnicate"},
        {"no command", {}, 2, "no command given"},
        {"import without file", {"import"}, 2, "import takes one file name"},
        {"--json with import", {"import", "x.clb", "--json"}, 2, "--json goes with contacts, groups and options"},
        {"--clb with contacts", {"contacts", "--clb"}, 2, "--clb and --cdb go with export and convert"},
        {"--clb and --cdb", {"export", "--clb", "--cdb", "x"}, 2, "cannot be given together"},
        {"extra argument", {"contacts", "all"}, 2, "contacts takes no arguments"},
        {"bad UIN", {"add", "ICQ", "12x", "Nick"}, 2, "the UIN 12x is not an ICQ number"},
        {"UIN 0", {"add", "ICQ", "0", "Nick"}, 2, "the UIN 0 is not an ICQ number"},
        {"UIN too big", {"add", "ICQ", "4294967296", "Nick"}, 2, "is not an ICQ number (1 to 4294967295)"},
        {"unknown protocol", {"add", "AIM", "x", "Nick"}, 2, "unknown protocol AIM"},
        {"JID with a space", {"add", "JABBER", "a b@c", "Nick"}, 2, "is not usable"},
        {"nickname with a line break", {"add", "ICQ", "5", "two\nlines"}, 2, "the nickname \"two\\nlines\" holds control characters"},
        {"too few for add", {"add", "ICQ", "5"}, 2, "add takes a protocol"},
        {"UIN already there", {"add", "ICQ", "12345678", "Anna 2"}, 1, "the profile already has the ICQ contact 12345678 (Anna)"},
        {"bad busy timeout", {"contacts"}, 2, "QUORBEL_BUSY_TIMEOUT takes a number of seconds"},
        {"missing translation file", {"--langpack", TempPath("none.lang"), "contacts"}, 1, "cannot read the translation file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so the bad timeout does not reach the row after it.
        Env env;
        // The row is picked by its name, so renaming it there alone would run it without the bad
        // value. The std::string makes this compare the text, not two pointers.
        if (std::string(c.name) == "bad busy timeout")
            env["QUORBEL_BUSY_TIMEOUT"] = "soon";
        Outcome o = Quorbel(c.args, env);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // Only the rows with 2 must point to the help; for the others nothing is checked about it.
        if (c.exit == 2) {
            EXPECT_NE(o.err.find("Try 'quorbel --help'"), std::string::npos) << o.err;
        }
        // Compared after each row, so the trace names the first one that changed something; later
        // rows would then fail too, as before is not taken again.
        EXPECT_EQ(State(), before);
    }
}

TEST_F(CliTest, HelpAndVersionNeedNoProfile)
{
    // Neither variable has a value here, so no default profile folder can come from them.
    Child c = Spawn({"--help"}, {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}});
    Outcome o = Finish(c);
    EXPECT_EQ(o.exit, 0);
    // Fragments of the help text, each looked for alone: their order and the words between them
    // are free.
    for (const char* word : {"import [--dry-run] FILE", "export [--clb|--cdb] FILE", "convert [--clb|--cdb] IN OUT",
                             "add ICQ UIN NICK [GROUP]", "add JABBER JID NICK [GROUP]", "contacts", "groups",
                             "options NAME=VALUE", "codepage [--force] CP", "start", "--profile PATH",
                             "--codepage CP", "--langpack FILE", "--json", "Exit status", "3 an import"})
        EXPECT_NE(o.out.find(word), std::string::npos) << word;
    c = Spawn({"--version"});
    o = Finish(c);
    EXPECT_EQ(o.exit, 0);
    // A search backwards from position 0 can match only there, so this asks that the output starts
    // with the program's name.
    EXPECT_EQ(o.out.rfind("quorbel ", 0), 0u) << o.out;
    // The line breaks at both ends make the pattern cover a whole line, which cannot be the first;
    // the version needs four numbers, as in 1.2.3.4.
    EXPECT_TRUE(std::regex_search(o.out, std::regex("\nplug-in [A-Za-z_]+ [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << o.out;
}

}  // namespace
