// The `quorbel` program and its profile: where it lives, files that are none, damaged or read-only, and other runs.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "devhost/profile/sqlite_schema.h"
#include "tests/support/cli_run.h"

namespace {

using namespace cli_tests;
using testing_support::ReadUntil;

// Tries each file with a command that only reads and one that writes, since an import is the run
// most likely to overwrite or convert what it finds. The path goes in by --profile, and the bytes
// read before the two runs are compared after both.
TEST_F(CliTest, AFileThatIsNoProfileOrIsNewerIsRefusedAndLeftAsItIs)
{
    // A profile of a later schema, made from a real one.
    Ok({"add", "ICQ", "1", "One"});
    // SQLite keeps user_version as a plain integer in the database header, so this alone makes the
    // profile look newer. The case holds only while SchemaVersion is below 7; once the schema gets
    // there, this number and the one in the expected message must go up together.
    Query(Profile(), "PRAGMA user_version = 7");
    std::string newer = TempPath("newer.db");
    // Moves the profile rather than copying it, so nothing is left at Profile() from here on.
    rename(Profile().c_str(), newer.c_str());
    std::string text = WriteTemp("notes.txt", "Friends;1;a;\r\n");
    std::string other = TempPath("other.db");
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    // The table is needed: SQLite writes no header until something is stored, so a database that
    // was merely opened would be an empty file and not the foreign database this case is about.
    sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    struct Case {
        std::string path, says;
    } cases[] = {
        {newer, "was written by a newer quorbel (profile schema 7; this one reads schema " + std::to_string(devhost::profile::SchemaVersion) + "); it was left as it is"},
        {text, "is not a quorbel profile (not an SQLite database); it was left as it is"},
        {other, "is an SQLite database but not a quorbel profile; it was left as it is"},
        {folder_, "is a folder, not a profile file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A folder has no bytes to read, so its case checks only the exit code and the messages.
        std::string bytes = c.path == folder_ ? "" : ReadFileBytes(c.path);
        for (const char* command : {"contacts", "import"}) {
            std::vector<std::string> args = {"--profile", c.path, command};
            if (std::string(command) == "import")
                args.push_back(Example("contacts.clb"));
            Child child = Spawn(args);
            Outcome o = Finish(child);
            EXPECT_EQ(o.exit, 1);
            EXPECT_EQ(o.out, "");
            EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        }
        if (c.path != folder_) {
            EXPECT_EQ(ReadFileBytes(c.path), bytes);
            // SQLite puts its rollback journal beside the database under this name. One left here
            // would mean that the refused run had begun to write.
            EXPECT_FALSE(FileExists(c.path + "-journal"));
        }
    }
}

// The import goes through in the plug-in and fails when it is stored, so standard output reports
// success while standard error and the exit code report the failure. The test pins both sides,
// then checks the file and its contents.
TEST_F(CliTest, AFullDiskUnderTheProfileKeepsItAsItWasBeforeTheImport)
{
    Ok({"add", "JABBER", "keep@example.org", "Keep"});
    std::string before = State();
    std::string big = BigClb(20000);
    Outcome o = Quorbel({"import", big}, {}, 256 * 1024);
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("could not store"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("the profile holds what it held before"), std::string::npos) << o.err;
    // The plug-in's summary stands; the last word says what came of it.
    EXPECT_EQ(o.out, "[Done] 20001 contacts imported\n       There are 20002 contacts in the database\n");
    // The counts differ by the contact added at the start: 20001 from the file and that one make
    // the 20002 of the summary. Only the imported ones are reported as not stored.
    const std::string last = "quorbel: none of the 20001 contacts imported above were stored in the profile\n";
    // The size is tested first because the subtraction is unsigned: with a shorter error text it
    // would wrap round, and compare would throw instead of letting the test fail with the text
    // shown.
    EXPECT_TRUE(o.err.size() >= last.size() && o.err.compare(o.err.size() - last.size(), last.size(), last) == 0)
        << o.err;
    // Two separate questions: whether the file is still a sound database, and whether it holds the
    // same as before. A sound file could still have kept part of the import.
    EXPECT_EQ(Query(Profile(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(State(), before);
}

TEST_F(CliTest, UnreadableFilesAreRefused)
{
    // Permission bits do not stop root, so these refusals can only be seen when the program runs
    // as an ordinary user. Where there is none to run as, the test is skipped.
    std::string whyNot;
    std::optional<uid_t> ordinary = OrdinaryUser(&whyNot);
    if (!ordinary)
        GTEST_SKIP() << whyNot;
    const uid_t user = *ordinary;
    Ok({"add", "ICQ", "1", "One"});
    std::string before = State();
    std::string locked = WriteTemp("locked.clb", "Friends;2;b;\r\n");
    chmod(locked.c_str(), 0);
    // Mode 0555 lets the folder be entered and listed, but no file can be created in it.
    mkdir(TempPath("ro").c_str(), 0555);
    if (user != 0) {
        // The folder has to change hands along with the profile, because SQLite creates its
        // journal there. With the file alone, the user could not change the profile and the import
        // might be refused for that reason instead of the locked file.
        ASSERT_EQ(chown(folder_.c_str(), user, user), 0);
        ASSERT_EQ(chown(Profile().c_str(), user, user), 0);
    }
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--profile", Profile()});
        Child c = Spawn(args, {}, 0, user);
        return Finish(c);
    };
    Outcome o = run({"import", locked});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("cannot import " + locked + ": Permission denied"), std::string::npos) << o.err;
    o = run({"export", TempPath("ro/out.cdb")});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("the folder " + TempPath("ro") + " cannot be written: Permission denied"), std::string::npos)
        << o.err;
    // The user may use the profile: the refusals came from the files alone.
    o = run({"contacts"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(State(), before);
    chmod(TempPath("ro").c_str(), 0755);
}

TEST_F(CliTest, AnImportKilledMidwayLeavesTheProfileAsItWasBeforeIt)
{
    ImportExample();
    Ok({"add", "JABBER", "lena@example.org", "Lena", "Friends\\Jabber"});
    std::string before = State();
    // The file is this long so that the import is still running when the signal reaches it; the
    // two checks after Finish fail the test if it was not.
    std::string big = BigClb(300000);

    Child importer = Spawn({"--profile", Profile(), "import", big});
    // Line 1 has been added by the time line 2 is reported.
    ASSERT_TRUE(ReadUntil(importer, "Invalid UIN on line 2", std::chrono::seconds(60))) << importer.err;
    // SIGKILL cannot be caught, so the program gets no chance to undo its work. What is checked
    // below is what the next opening makes of the file as it was left.
    kill(importer.pid, SIGKILL);
    Outcome o = Finish(importer);
    ASSERT_EQ(o.signal, SIGKILL) << "the import ended before it was killed:\n" << o.out << o.err;
    EXPECT_EQ(o.out.find("[Done]"), std::string::npos) << "the import ended before it was killed";

    EXPECT_EQ(Query(Profile(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(State(), before);
}

TEST_F(CliTest, ASecondProgramWaitsForTheProfileAndThenGivesUpOrGoesOn)
{
    Ok({"add", "ICQ", "1", "One"});
    std::string before = Ok({"contacts"}).out;
    std::string big = BigClb(300000);

    Child importer = Spawn({"--profile", Profile(), "import", big});
    ASSERT_TRUE(ReadUntil(importer, "Invalid UIN on line 2", std::chrono::seconds(60))) << importer.err;
    // A stopped process keeps its file locks, so the profile stays held for as long as the test
    // needs, whatever the speed of the machine.
    kill(importer.pid, SIGSTOP);

    // A short wait runs out while the import holds the profile.
    auto start = std::chrono::steady_clock::now();
    Outcome o = Quorbel({"contacts"}, {{"QUORBEL_BUSY_TIMEOUT", "0.4"}});
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("is in use by another program (waited 0.4 seconds); try again when it has finished"),
              std::string::npos)
        << o.err;
    // The limit is 50 ms under the 0.4 seconds asked for, which leaves room for timer rounding but
    // still catches a run that gives up at once.
    EXPECT_GE(waited, std::chrono::milliseconds(350));

    // A longer one goes on once the import is gone, and sees the profile as
    // it was before that import.
    Child waiter = Spawn({"--profile", Profile(), "contacts"}, {{"QUORBEL_BUSY_TIMEOUT", "30"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // With WNOHANG, 0 means that the child is still running. Had it ended, this call would have
    // reaped it and Finish could no longer collect its exit status.
    EXPECT_EQ(waitpid(waiter.pid, nullptr, WNOHANG), 0) << "the second program did not wait";
    // The kill comes before SIGCONT so that the import cannot go on and store its contacts: the
    // waiter has to find the profile without them.
    kill(importer.pid, SIGKILL);
    kill(importer.pid, SIGCONT);
    Finish(importer);
    o = Finish(waiter);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, before);
    EXPECT_EQ(Query(Profile(), "PRAGMA integrity_check"), "ok");
}

TEST_F(CliTest, TheDefaultProfileLivesInTheUsersDataFolder)
{
    // Only home and other are created below. The data folder and everything under the two homes is
    // left for the program to make.
    std::string data = TempPath("data"), home = TempPath("home"), other = TempPath("other");
    mkdir(home.c_str(), 0755);
    mkdir(other.c_str(), 0755);
    // The third case has a home of its own because the second leaves a profile in the first one,
    // which would show its contact again. A relative XDG_DATA_HOME is passed over and HOME
    // decides.
    struct Case {
        Env env;
        std::string profile;
    } cases[] = {
        {{{"XDG_DATA_HOME", data}, {"HOME", home}}, data + "/quorbel/profile.db"},
        {{{"XDG_DATA_HOME", std::nullopt}, {"HOME", home}}, home + "/.local/share/quorbel/profile.db"},
        {{{"XDG_DATA_HOME", "relative/ignored"}, {"HOME", other}}, other + "/.local/share/quorbel/profile.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Child child = Spawn({"add", "ICQ", "9", "Nine"}, c.env);
        Outcome o = Finish(child);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_TRUE(FileExists(c.profile));
        child = Spawn({"contacts"}, c.env);
        o = Finish(child);
        EXPECT_EQ(o.out, "PROTOCOL  UIN/JID  NICKNAME  GROUP\nICQ       9        Nine\n");
    }
    // With neither variable set there is no place for a default profile, so the message has to
    // point to the option that names one.
    Child child = Spawn({"contacts"}, {{"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}});
    Outcome o = Finish(child);
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("--profile PATH"), std::string::npos) << o.err;
}

// A command that only shows what the default profile holds makes no profile,
// nor its folders, where there is none yet: it shows an empty one and says so.
// A command that changes the profile makes it.
TEST_F(CliTest, AListingWithNoProfileYetMakesNothing)
{
    const std::string data = TempPath("data");
    const Env env = {{"XDG_DATA_HOME", data}};
    auto run = [&env](const std::vector<std::string>& args) {
        Child c = Spawn(args, env);
        return Finish(c);
    };
    const std::string said = "quorbel: there is no profile at " + data + "/quorbel/profile.db yet (the first import, "
                             "add, options or codepage makes it): shown as an empty one\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"contacts"}, "The profile holds no contacts.\n"},
        {{"contacts", "--json"}, "[]\n"},
        {{"groups"}, "The profile holds no groups.\n"},
        {{"codepage"}, "1252\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Outcome o = run(c.args);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, said);
        // Looking at the topmost folder is enough: no profile or folder could exist below it
        // without it.
        EXPECT_FALSE(FileExists(data));
    }
    Outcome o = run({"options"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("FormatGSICQ"), std::string::npos) << o.out;
    EXPECT_FALSE(FileExists(data));
    o = run({"--quiet", "contacts"});
    EXPECT_EQ(o.err, "");

    // With a value to set, the same command that only listed above now changes the profile, and so
    // makes it. The note about a missing profile is gone from the next run on.
    o = run({"options", "StartupImport=1"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(FileExists(data + "/quorbel/profile.db"));
    o = run({"contacts"});
    EXPECT_EQ(o.err, "");
}

TEST_F(CliTest, ADamagedProfileIsRefusedAndLeftAsItIs)
{
    ImportExample();
    // Cutting the end leaves the header whole, so the file still looks like an SQLite database but
    // is shorter than its header says.
    ASSERT_EQ(truncate(Profile().c_str(), static_cast<off_t>(ReadFileBytes(Profile()).size() - 3000)), 0);
    // Read after the cut, because the expected message names the size that is left.
    const std::string bytes = ReadFileBytes(Profile());
    for (const char* command : {"contacts", "import"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command};
        if (std::string(command) == "import")
            args.push_back(Example("contacts.clb"));
        else
            args.push_back("--json");
        Outcome o = Quorbel(args);
        EXPECT_EQ(o.exit, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("the profile " + Profile() + " is damaged: it holds " + std::to_string(bytes.size()) +
                             " bytes"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(ReadFileBytes(Profile()), bytes);
        EXPECT_FALSE(FileExists(Profile() + "-journal"));
    }
}

TEST_F(CliTest, AnExportFromAProfileThatFailsTheQuickCheckChangesNothingInIt)
{
    ImportExample();
    Ok({"export", "--cdb", TempPath("a.cdb")});   // its path is remembered
    const std::string exported = ReadFileBytes(TempPath("a.cdb"));
    const size_t pageSize = std::stoul(Query(Profile(), "PRAGMA page_size"));
    // SQLite numbers pages from 1, hence the subtraction below: with pages of 4096 bytes and root
    // page 3, the table starts at byte 8192 and the changed byte is 8199. Page 1 belongs to
    // sqlite_master, so the settings table is never there.
    const size_t settingsPage = std::stoul(Query(Profile(), "SELECT rootpage FROM sqlite_master WHERE name = 'settings'"));
    // A fault that SQLite reads past without a word, and its quick check finds.
    std::string bytes = ReadFileBytes(Profile());
    // Byte 7 of a b-tree page header counts the fragmented free bytes in the page. Reading rows
    // does not use it, but the quick check adds up the page's space and finds the difference. The
    // exclusive or changes the byte whatever it held.
    bytes[(settingsPage - 1) * pageSize + 7] ^= 0x05;
    testing_support::WriteFileBytes(Profile(), bytes);
    const std::string says = "the profile " + Profile() + " is damaged (SQLite's quick check: ";

    // The same path again: the run changes nothing, and reads as a listing does.
    Outcome o = Quorbel({"export", "--cdb", TempPath("a.cdb")});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(ReadFileBytes(TempPath("a.cdb")), exported);
    EXPECT_EQ(ReadFileBytes(Profile()), bytes);
    // Another path would be remembered: the check comes first, and the
    // profile is refused then, with the words of a refusal at opening.
    o = Quorbel({"export", "--cdb", TempPath("b.cdb")});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find(says), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("; it was left as it is"), std::string::npos) << o.err;
    // The export file is complete although the run failed: it is written before the profile is
    // asked to remember its path.
    EXPECT_EQ(ReadFileBytes(TempPath("b.cdb")), exported);
    // A run that changes more is refused before it starts.
    o = Quorbel({"import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(says), std::string::npos) << o.err;
    EXPECT_EQ(ReadFileBytes(Profile()), bytes);
    EXPECT_FALSE(FileExists(Profile() + "-journal"));
}

TEST_F(CliTest, AReadOnlyProfileCanBeListedAndRefusesEveryChange)
{
    std::string whyNot;
    std::optional<uid_t> ordinary = OrdinaryUser(&whyNot);
    if (!ordinary)
        GTEST_SKIP() << whyNot;
    const uid_t user = *ordinary;
    WriteTemp("start.clb", "Team;42;Answer;\r\n");
    Ok({"add", "ICQ", "1", "One", "Friends"});
    Ok({"options", "StartupImport=1", "ClbPath=" + TempPath("start.clb")});
    Ok({"contacts"});   // the start-up import has run
    const std::string listed = Ok({"contacts"}).out, groups = Ok({"groups"}).out, options = Ok({"options"}).out;
    const std::string bytes = ReadFileBytes(Profile());
    // It is made and handed over while the main folder can still be written. As it stays writable,
    // a refused export can only be due to the profile.
    mkdir(TempPath("out").c_str(), 0755);   // where an export could go
    if (user != 0) {
        ASSERT_EQ(chown(folder_.c_str(), user, user), 0);
        ASSERT_EQ(chown(Profile().c_str(), user, user), 0);
        ASSERT_EQ(chown(TempPath("out").c_str(), user, user), 0);
    }
    WriteTemp("new.clb", "Team;43;Next;\r\n");
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--profile", Profile()});
        Child c = Spawn(args, {}, 0, user);
        return Finish(c);
    };
    // Either mode alone makes the profile read-only: in the second case the file itself may be
    // written, but SQLite could not create its journal beside it.
    struct Case {
        const char* name;
        mode_t file, folder;
        std::string why;
    } cases[] = {
        {"file read-only", 0444, 0755, "the file cannot be written (Permission denied)"},
        {"folder read-only", 0644, 0555,
         "its folder " + folder_ + " cannot be written, so no change could be kept (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chmod(Profile().c_str(), c.file);
        chmod(folder_.c_str(), c.folder);
        struct Shown {
            std::vector<std::string> args;
            std::string out;
        } shown[] = {{{"contacts"}, listed}, {{"groups"}, groups}, {{"options"}, options}};
        for (const Shown& s : shown) {
            SCOPED_TRACE(s.args[0]);
            Outcome o = run(s.args);
            EXPECT_EQ(o.exit, 0) << o.err;
            EXPECT_EQ(o.out, s.out);
            EXPECT_EQ(o.err, "");
        }
        // The export is among the changes because it would store its new path in the profile.
        const std::vector<std::string> changes[] = {
            {"import", TempPath("new.clb")},
            {"add", "ICQ", "2", "Two"},
            {"options", "ImportMenu=1"},
            {"export", TempPath("out/contacts.cdb")},
        };
        for (const auto& args : changes) {
            SCOPED_TRACE(args[0]);
            Outcome o = run(args);
            EXPECT_EQ(o.exit, 1);
            EXPECT_EQ(o.out, "") << "the plug-in ran";
            EXPECT_NE(o.err.find("the profile " + Profile() + " is read-only: " + c.why + "; " + args[0] +
                                 " would change it, so it did not run"),
                      std::string::npos)
                << o.err;
        }
        // The modes are put back in each round, so that the next case differs from normal in one
        // thing only and the folder's files can be deleted at the end.
        chmod(folder_.c_str(), 0755);
        chmod(Profile().c_str(), 0644);
        EXPECT_EQ(ReadFileBytes(Profile()), bytes);
        EXPECT_FALSE(FileExists(Profile() + "-journal"));
    }
}

TEST_F(CliTest, TwoImportsStartedTogetherBothGetThroughOneAfterTheOther)
{
    Ok({"add", "ICQ", "1", "One"});
    constexpr int Pairs = 20;
    const Env env = {{"QUORBEL_BUSY_TIMEOUT", "10"}};
    for (int i = 0; i < Pairs; ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        // The numbers never meet: pair 0 adds 1000 and 1001, pair 19 adds 1038 and 1039. Each
        // import therefore adds exactly one contact, and a lost one shows in the final count.
        std::string a = WriteTemp("a.clb", "A;" + std::to_string(1000 + 2 * i) + ";a;\r\n");
        std::string b = WriteTemp("b.clb", "B;" + std::to_string(1001 + 2 * i) + ";b;\r\n");
        Child first = Spawn({"--profile", Profile(), "import", a}, env);
        // Started before the first is waited for, so that the two compete for the profile.
        Child second = Spawn({"--profile", Profile(), "import", b}, env);
        Outcome x = Finish(first), y = Finish(second);
        // Two that wait for each other hold out until one gives up at its
        // busy timeout, which fails its run.
        EXPECT_EQ(x.exit, 0) << x.err;
        EXPECT_EQ(y.exit, 0) << y.err;
        // After a failure the count below is wrong anyway, and each further pair might wait out
        // its 10 seconds as well.
        if (x.exit != 0 || y.exit != 0)
            break;
    }
    // The contact added first and two for each of the 20 pairs make 41.
    EXPECT_EQ(Query(Profile(), "SELECT count(*) FROM contacts"), std::to_string(1 + 2 * Pairs));
}

}  // namespace
