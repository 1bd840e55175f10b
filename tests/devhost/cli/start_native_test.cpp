// The `quorbel` program's start: the start-up import and export, run by start alone, never over the profile.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"

namespace {

using namespace cli_tests;

TEST_F(CliTest, StartRunsTheStartUpImportAndThenTheStartUpExport)
{
    WriteTemp("start.clb", "Team\\Core;42;Answer;\r\nTeam;43;Next;\r\n");
    Ok({"options", "StartupImport=1", "ClbPath=" + TempPath("start.clb"), "StartupExport=1",
        "ExportPath=" + TempPath("start.cdb")});
    Outcome o = Quorbel({"start"});
    EXPECT_EQ(o.exit, 0) << o.err;
    // The start-up export shows no summary; the import does, as it created contacts.
    EXPECT_EQ(o.out, "[Done] 2 contacts imported\n       There are 2 contacts in the database\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(ReadFileBytes(TempPath("start.cdb")), "Team;43;Next;2;0;0;ICQ;\r\nTeam\\Core;42;Answer;3;0;0;ICQ;\r\n");

    // Only start runs them; the other commands leave the start-up file alone
    // and the switches stored as they were.
    remove(TempPath("start.cdb").c_str());
    const std::vector<std::string> others[] = {
        {"contacts"}, {"groups"}, {"options"}, {"codepage"}, {"import", WriteTemp("one.clb", "Team;44;More;\r\n")},
        {"export", TempPath("out.clb")}, {"add", "ICQ", "45", "Added"},
    };
    for (const std::vector<std::string>& args : others) {
        SCOPED_TRACE(args[0]);
        o = Quorbel(args);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_FALSE(FileExists(TempPath("start.cdb")));
    }
    EXPECT_EQ(Query(Profile(), "SELECT group_concat(number) FROM settings WHERE contact = 0 AND CAST(name AS TEXT) "
                               "IN ('StartupImport', 'StartupExport')"),
              "1,1");
    // The second start's import finds nothing new and says nothing.
    o = Quorbel({"start"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(FileExists(TempPath("start.cdb")));

    // A start-up file that is gone: the plug-in skips the run in silence, the
    // command line says why.
    remove(TempPath("start.clb").c_str());
    o = Quorbel({"start"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("the start-up import cannot use ClbPath \"" + TempPath("start.clb") +
                         "\": No such file or directory"),
              std::string::npos)
        << o.err;
}

TEST_F(CliTest, AStartUpExportNeverWritesOverTheProfile)
{
    Ok({"add", "ICQ", "1", "One"});
    std::string before = State();
    // Refused when it is stored...
    Outcome o = Quorbel({"options", "StartupExport=1", "ExportPath=" + Profile()});
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("ExportPath cannot be " + Profile() + ": it is the profile itself"), std::string::npos)
        << o.err;
    EXPECT_EQ(State(), before);

    // ...and when it runs: here the profile has been moved to where a start-up
    // export writes.
    std::string moved = TempPath("moved.db");
    Ok({"options", "StartupExport=1", "ExportPath=" + moved, "FormatGSICQ=0"});
    ASSERT_EQ(rename(Profile().c_str(), moved.c_str()), 0);
    const std::string bytes = ReadFileBytes(moved);
    const std::string says = "the start-up export does not run: ExportPath \"" + moved +
                             "\" is the profile itself, which it would overwrite";
    struct Case {
        std::vector<std::string> command;
        int exit;
        bool said;               // the start-up export is held back, and said so
    } cases[] = {
        {{"start"}, 1, true},
        // Only start runs the start-up work.
        {{"contacts"}, 0, false},
        // Apply stores the switch as the user left it.
        {{"options", "IncHiddenContacts=1"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0]);
        std::vector<std::string> args = {"--profile", moved};
        args.insert(args.end(), c.command.begin(), c.command.end());
        Child child = Spawn(args);
        o = Finish(child);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        EXPECT_EQ(o.err.find(says) != std::string::npos, c.said) << o.err;
        EXPECT_EQ(ReadFileBytes(moved).substr(0, 16), std::string("SQLite format 3\0", 16));
    }
    EXPECT_EQ(Query(moved, "SELECT count(*) FROM contacts"), "1");
    EXPECT_EQ(Query(moved, "SELECT number FROM settings WHERE contact = 0 AND CAST(name AS TEXT) = 'StartupExport'"),
              "1");
    EXPECT_EQ(Query(moved, "PRAGMA integrity_check"), "ok");
}

}  // namespace
