// The `quorbel` program's import: its reports, summary and exit status, a dry run, its progress on a terminal.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/file_holder.h"

namespace {

using namespace cli_tests;

TEST_F(CliTest, ImportThenContactsShowsTheReportsTheSummaryAndTheList)
{
    Outcome o = Quorbel({"import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.err, ExampleProblems);
    EXPECT_EQ(o.out, "[Done] 10 contacts imported\n       There are 10 contacts in the database\n");
    EXPECT_TRUE(FileExists(Profile()));

    EXPECT_EQ(Ok({"contacts"}).out, ExampleContacts);
    EXPECT_EQ(Ok({"groups"}).out,
              "NUMBER  GROUP\n"
              "2       Friends\n"
              "3       Friends\\School\n"
              "4       Friends\\School\\Band\n"
              "5       Work\n"
              "6       Work\\Projects\n"
              "7       Family\n"
              "8       Travel mates\n"
              "9       Travel mates\\2024 trip\n");
    std::string json = Ok({"contacts", "--json"}).out;
    EXPECT_NE(json.find("{\"handle\": 7, \"protocol\": \"ICQ\", \"uin\": 78901234, \"jid\": null, "
                        "\"nickname\": null, \"group\": null}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"nickname\": \"Bob: the drummer\", \"group\": \"Friends\\\\School\"}"), std::string::npos)
        << json;
}

TEST_F(CliTest, ASecondImportOfTheSameFileAddsNothing)
{
    ImportExample();
    std::string before = Ok({"contacts", "--json"}).out + Ok({"groups", "--json"}).out;
    // This time through the main-menu item, which the option makes exist.
    Ok({"options", "ImportMenu=1"});
    Outcome o = Quorbel({"import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.out, "[Done] 0 contacts imported\n       There are 10 contacts in the database\n");
    EXPECT_EQ(o.err, ExampleProblems);
    EXPECT_EQ(Ok({"contacts", "--json"}).out + Ok({"groups", "--json"}).out, before);
}

TEST_F(CliTest, AnImportWithProblemsInSomeLinesHasAnExitStatusOfItsOwn)
{
    std::string prose;
    for (int i = 1; i <= 40; ++i)
        prose += "Line " + std::to_string(i) + " of a letter, which is no contact list at all.\n";
    // Past the cap of shown reports, only the plug-in's own reports tell a
    // warning from a refusal: 25 lines that warn, and then one refused or not.
    std::string warnings;
    for (int i = 0; i < 25; ++i)
        warnings += "Many;" + std::to_string(100 + i) + ";;\r\n";
    struct Case {
        const char* name;
        std::string file;
        int exit;
        const char* shown;       // the first report on standard error; "" for none
    } cases[] = {
        {"every line good", "Friends;1;One;\r\nFriends;2;Two;\r\n", 0, ""},
        {"an empty file", "", 0, ""},
        {"nothing new", "Friends;1;One;\r\n", 0, ""},
        {"an empty nickname: a warning, and the line imported", "g;10;;\r\n", 0,
         "[;;] Warning, strange character sequence on line 1\n"},
        {"a nickname followed by text: a warning, and the line imported", "g;11;nick;xyz\r\n", 0,
         "[z CR] Warning, strange sequence on line 1\n"},
        {"25 lines that warn", warnings, 0, "[;;] Warning, strange character sequence on line 1\n"},
        {"25 lines that warn, then one refused", warnings + "Many;12x;Bad;\r\n", ExitLineProblems,
         "[;;] Warning, strange character sequence on line 1\n"},
        {"one bad line among good ones", "Friends;3;Three;\r\nFriends;4x;Bad;\r\nFriends;5;Five;\r\n",
         ExitLineProblems, "[4x] Invalid UIN on line 2\n"},
        {"a UIN of 11 digits", "Friends;12345678901;Long;\r\n", ExitLineProblems, "[  ] Too long UIN on line 1\n"},
        {"40 lines of prose", prose, ExitLineProblems, "[. LF] Syntax error, early line break on line 1\n"},
        {"old Mac line ends (CR only)", "Friends;6;Six;\rFriends;7;Seven;\r", ExitLineProblems,
         "[s;] Syntax error, too many \";\" characters on line 1\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string profile = TempPath("exit-" + std::to_string(++n) + ".db");
        Child child = Spawn({"--profile", profile, "import", WriteTemp("in.clb", c.file)});
        Outcome o = Finish(child);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        EXPECT_EQ(o.out.rfind("[Done] ", 0), 0u) << o.out;
        EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), c.shown) << o.err;
    }
    // Our own export of a contact without a nickname reads back with a warning, and whole.
    Ok({"add", "ICQ", "77", ""});
    Ok({"export", "--clb", TempPath("own.clb")});
    Child child = Spawn({"--profile", TempPath("own.db"), "import", TempPath("own.clb")});
    Outcome own = Finish(child);
    EXPECT_EQ(own.exit, 0) << own.err;
    EXPECT_EQ(own.out, "[Done] 1 contact imported\n       There are 1 contacts in the database\n");
    // The start-up import counts for start, which runs it, and not for a
    // command that runs it on its way.
    Ok({"options", "StartupImport=1", "ClbPath=" + WriteTemp("start.clb", "Friends;8;Eight;\r\nFriends;;;\r\n")});
    EXPECT_EQ(Quorbel({"start"}).exit, ExitLineProblems);
    EXPECT_EQ(Quorbel({"contacts"}).exit, 0);
    EXPECT_EQ(Quorbel({"import", WriteTemp("clean.clb", "Friends;9;Nine;\r\n")}).exit, 0);
}

TEST_F(CliTest, AnImportShowsHowFarItHasReadOnATerminalOnly)
{
    // Drawn at every read, so that the line shows however fast the import is.
    const Env everyRead = {{"QUORBEL_PROGRESS_INTERVAL_MS", "0"}};
    std::string big = BigClb(500);
    int exit = -1;
    std::string shown = OnTerminal({"--profile", Profile(), "import", big}, &exit, everyRead);
    EXPECT_EQ(exit, ExitLineProblems) << shown;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(shown, m, std::regex("\rquorbel: importing: ([0-9]+)%\x1b\\[K"))) << shown;
    // The report of line 2 came out on a line of its own, and the progress
    // line is erased at the end.
    EXPECT_NE(shown.find("[2x] Invalid UIN on line 2"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K") << shown;

    // In a pipe, nothing of it; with --quiet neither.
    Outcome piped = Quorbel({"import", big}, everyRead);
    EXPECT_EQ(piped.err.find("importing:"), std::string::npos) << piped.err;
    shown = OnTerminal({"--profile", TempPath("quiet.db"), "--quiet", "import", big}, &exit, everyRead);
    EXPECT_EQ(shown.find("importing:"), std::string::npos) << shown;
}

// A CDB list imports, whatever its name, and so does standard input; no
// hint of a mistake is left. Its lines of other protocols are said once,
// also in a dry run; a conversion to CLB says what a CLB file cannot hold.
TEST_F(CliTest, ACdbListImportsAndConvertsBothWays)
{
    ImportExample();
    ASSERT_EQ(Quorbel({"export", "--cdb", TempPath("list.cdb")}).exit, 0);
    const std::string cdb = ReadFileBytes(TempPath("list.cdb"));
    const std::string mixed = "Friends;1001;Anna;2;0;0;ICQ;\r\n"
                              "Friends;anna@example.org;Anna;2;0;0;JABBER;\r\n"
                              "Work;x@mail.ru;Masha;3;0;0;MMP;\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string file;
        std::string out;
        std::string err;
    } cases[] = {
        {"the CDB export of the example", {"import"}, cdb,
         "[Done] 10 contacts imported\n       There are 10 contacts in the database\n", ""},
        {"the same, with CR CR LF line ends and a dry run", {"import", "--dry-run"},
         std::regex_replace(cdb, std::regex("\r\n"), "\r\r\n"),
         "dry run: 10 contacts would be imported, and the profile would hold 10 contacts\n",
         "quorbel: dry run: nothing was stored, the profile is as it was\n"},
        {"a mixed list", {"import"}, mixed,
         "[Done] 2 contacts imported\n       There are 2 contacts in the database\n"
         "       1 line of another protocol passed over: 1 MMP, 0 MSN\n", ""},
        {"the same, a dry run", {"import", "--dry-run"}, mixed,
         "dry run: 2 contacts would be imported, and the profile would hold 2 contacts\n"
         "dry run: 1 line of another protocol would be passed over: 1 MMP, 0 MSN\n",
         "quorbel: dry run: nothing was stored, the profile is as it was\n"},
        {"converted to CLB", {"convert"}, mixed, "2 contacts read from IN\n1 contact written to OUT\n",
         "quorbel: OUT cannot hold 1 Jabber, 1 MMP and 0 MSN lines of IN: a CLB file holds ICQ contacts only\n"},
        {"converted to CDB", {"convert"}, mixed, "2 contacts read from IN\n2 contacts written to OUT\n",
         "quorbel: 1 line of another protocol was passed over: 1 MMP, 0 MSN\n"},
        {"converted to CLB, quiet", {"--quiet", "convert"}, mixed, "", ""},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--profile", TempPath("row" + std::to_string(++row) + ".db")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string in = WriteTemp("given.txt", c.file);
        const std::string out = TempPath(std::string(c.name).find("CDB") != std::string::npos ? "out.cdb" : "out.clb");
        args.push_back(in);
        if (std::find(args.begin(), args.end(), "convert") != args.end())
            args.push_back(out);
        Child child = Spawn(args);
        Outcome o = Finish(child);
        auto named = [&](std::string text) {
            text = std::regex_replace(text, std::regex("IN"), in);
            return std::regex_replace(text, std::regex("OUT"), out);
        };
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(o.out, named(c.out));
        EXPECT_EQ(o.err, named(c.err));
    }
    EXPECT_EQ(ReadFileBytes(TempPath("out.clb")), "Friends;1001;Anna;\r\n");
    EXPECT_EQ(ReadFileBytes(TempPath("out.cdb")),
              "Friends;anna@example.org;Anna;2;0;0;JABBER;\r\nFriends;1001;Anna;2;0;0;ICQ;\r\n");

    // From standard input, and a CLB file with CDB lines among its own is a CLB file still.
    Child fed = testing_support::Spawn("/bin/sh", {"-c", "exec \"$0\" \"$@\" <\"$QUORBEL_TEST_INPUT\"", QUORBEL_PROGRAM,
                                                   "--profile", TempPath("stdin.db"), "import", "-"},
                                       {{"QUORBEL_TEST_INPUT", WriteTemp("stdin.txt", mixed)}});
    Outcome piped = Finish(fed);
    EXPECT_EQ(piped.exit, 0) << piped.err;
    EXPECT_EQ(piped.out.rfind("[Done] 2 contacts imported", 0), 0u) << piped.out;
    Outcome clb = Quorbel({"import", WriteTemp("some.cdb", "Friends;1001;Anna;\r\nWork;1004;Dora;3;0;0;ICQ;\r\n")});
    EXPECT_EQ(clb.exit, ExitLineProblems);
    EXPECT_EQ(clb.err, "[3;] Syntax error, too many \";\" characters on line 2\n");

    // A list in UTF-8 is warned of as a CLB file in UTF-8 is, and imports as UTF-8 when named so.
    const std::string utf8 = WriteTemp("utf8.cdb", "Freunde;1005;Zo\xc3\xab;2;0;0;ICQ;\r\n");
    Outcome warned = Quorbel({"import", "--dry-run", utf8});
    EXPECT_NE(warned.err.find("warning: " + utf8 + " reads as UTF-8"), std::string::npos) << warned.err;
    Outcome named = Quorbel({"import", "--dry-run", "--file-codepage", "65001", utf8});
    EXPECT_EQ(named.err.find("reads as UTF-8"), std::string::npos) << named.err;
}

TEST_F(CliTest, ADryRunShowsWhatTheImportWouldShowAndStoresNothing)
{
    Ok({"add", "ICQ", "1", "Mine"});
    // A start-up export would write a file: a dry run runs neither start-up run.
    Ok({"options", "StartupExport=1", "ExportPath=" + TempPath("start.cdb")});
    remove(TempPath("start.cdb").c_str());
    std::string profileBytes = ReadFileBytes(Profile());

    Outcome dry = Quorbel({"import", "--dry-run", Example("contacts.clb")});
    EXPECT_EQ(dry.exit, ExitLineProblems) << dry.err;
    EXPECT_EQ(dry.out, "dry run: 10 contacts would be imported, and the profile would hold 11 contacts\n");
    EXPECT_EQ(dry.err, std::string(ExampleProblems) + "quorbel: dry run: nothing was stored, the profile is as it was\n");
    EXPECT_EQ(ReadFileBytes(Profile()), profileBytes);
    EXPECT_FALSE(FileExists(TempPath("start.cdb")));

    // The real import reaches the numbers the dry run showed.
    Outcome real = Quorbel({"import", Example("contacts.clb")});
    EXPECT_EQ(real.exit, ExitLineProblems) << real.err;
    EXPECT_EQ(real.out, "[Done] 10 contacts imported\n       There are 11 contacts in the database\n");
    EXPECT_EQ(real.err, ExampleProblems);

    // Where there is no profile yet, none is made.
    std::string none = TempPath("none.db");
    Child child = Spawn({"--profile", none, "import", "--dry-run", Example("contacts.clb")});
    Outcome o = Finish(child);
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_FALSE(FileExists(none));
    // Nor in the default place, folders included.
    child = Spawn({"import", "--dry-run", Example("contacts.clb")}, {{"XDG_DATA_HOME", TempPath("data")}});
    o = Finish(child);
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_FALSE(FileExists(TempPath("data")));

    o = Quorbel({"export", "--dry-run", TempPath("x.cdb")});
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("--dry-run goes with import"), std::string::npos) << o.err;
}

// A dry run stores nothing: where another program holds the profile (the
// messenger, running), it goes on as a listing does and says so once, and
// the profile stays as it was; the real import is refused there.
TEST_F(CliTest, ADryRunGoesOnWhileAnotherProgramHoldsTheProfile)
{
    mkdir(TempPath("config").c_str(), 0755);
    const cli_tests::Env env = {{"XDG_CONFIG_HOME", TempPath("config")}};
    const std::string clb = WriteTemp("in.clb", "Friends;555001;Nina;\r\n");
    for (const char* file : {"held.db", "held.dat"}) {
        SCOPED_TRACE(file);
        const std::string profile = TempPath(file);
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--profile", profile});
            Child c = Spawn(args, env);
            return Finish(c);
        };
        ASSERT_EQ(run({"add", "ICQ", "555000", "Anna", "Friends"}).exit, 0);
        const std::string before = ReadFileBytes(profile);
        testing_support::Holder holder(profile, "miranda32.exe", testing_support::Hold::Open);
        ASSERT_TRUE(holder.Ready());
        const std::string held = "the profile " + profile + " is open in miranda32.exe (process " +
                                 std::to_string(holder.Pid()) + ")";
        Outcome dry = run({"import", "--dry-run", clb});
        EXPECT_EQ(dry.exit, 0) << dry.err;
        EXPECT_EQ(dry.out, "dry run: 1 contact would be imported, and the profile would hold 2 contacts\n");
        EXPECT_EQ(dry.err, "quorbel: warning: " + held + ", which may hold newer data than the file shows\n"
                           "quorbel: dry run: nothing was stored, the profile is as it was\n");
        Outcome real = run({"import", clb});
        EXPECT_EQ(real.exit, 1);
        EXPECT_EQ(real.err, "quorbel: " + held + "; close it there first\n");
        EXPECT_TRUE(ReadFileBytes(profile) == before);
    }
}

// The warning of a UTF-8 file says what the run does with its letters.
TEST_F(CliTest, TheUtf8WarningSaysWhatTheRunDoesWithTheLetters)
{
    const std::string file = WriteTemp("utf8.clb", "Freunde;123;J\xc3\xbcrgen;\r\n");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"import", "--dry-run", file}, "its letters outside ASCII would be stored as other letters; "},
        {{"import", file}, "its letters outside ASCII are stored as other letters; "},
        {{"convert", file, TempPath("out.cdb")}, "its letters outside ASCII are read as other letters; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 2 ? " " + c.args[1] : ""));
        Outcome o = Quorbel(c.args);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("would be stored") != std::string::npos, c.args[1] == "--dry-run") << o.err;
    }
}

}  // namespace
