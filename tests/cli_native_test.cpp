// The `quorbel` program run as a user runs it, each test on a profile of its own.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <sqlite3.h>

#include "devhost/cli/exit_codes.h"
#include "devhost/profile/sqlite_schema.h"
#include "host/sizes.h"
#include "tests/support/child_process.h"
#include "tests/support/cli_run.h"
#include "tests/support/fixture.h"

using quorbel_cli::ExitLineProblems;
using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

using namespace cli_tests;
using testing_support::Child;
using testing_support::Env;
using testing_support::Finish;
using testing_support::Outcome;
using testing_support::ReadUntil;


// Drives the basic round: an import of the example list, then each listing of the profile it made.
// Storing contacts and refusing lines are independent, so the run stores ten contacts and still
// ends with ExitLineProblems. Later tests build on this same example, so a change to it moves the
// expected counts and UINs in several places.
TEST_F(CliTest, ImportThenContactsShowsTheReportsTheSummaryAndTheList)
{
    Outcome o = Quorbel({"import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.err, ExampleProblems);
    EXPECT_EQ(o.out, "[Done] 10 contacts imported\n       There are 10 contacts in the database\n");
    EXPECT_TRUE(FileExists(Profile()));

    // The table is compared whole, widths and order included. Every further command is a new
    // process, so what it prints has come back from the profile file and not from the importer's
    // memory.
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
    // An ICQ contact has a number in uin and null in jid. Contact 7 also has neither nickname nor
    // group, and both must come out as null rather than as empty strings.
    std::string json = Ok({"contacts", "--json"}).out;
    EXPECT_NE(json.find("{\"handle\": 7, \"protocol\": \"ICQ\", \"uin\": 78901234, \"jid\": null, "
                        "\"nickname\": null, \"group\": null}"),
              std::string::npos)
        << json;
    // Four backslashes in this literal are two in the JSON text and one in the group's path,
    // Friends\School.
    EXPECT_NE(json.find("\"nickname\": \"Bob: the drummer\", \"group\": \"Friends\\\\School\"}"), std::string::npos)
        << json;
}

// A contact the profile already holds is skipped without a report, while the refused lines are
// refused again. The second run therefore ends with the same status and the same reports as the
// first, but with a count of 0.
TEST_F(CliTest, ASecondImportOfTheSameFileAddsNothing)
{
    ImportExample();
    // Only contacts and groups are captured, because the options are changed on purpose before the
    // second import.
    std::string before = Ok({"contacts", "--json"}).out + Ok({"groups", "--json"}).out;
    // This time through the main-menu item, which the option makes exist.
    Ok({"options", "ImportMenu=1"});
    Outcome o = Quorbel({"import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.out, "[Done] 0 contacts imported\n       There are 10 contacts in the database\n");
    EXPECT_EQ(o.err, ExampleProblems);
    EXPECT_EQ(Ok({"contacts", "--json"}).out + Ok({"groups", "--json"}).out, before);
}

// Exports the same four contacts through each combination of stored options and flags, and
// compares the files byte by byte. It fixes the differences between the two formats: CLB leaves
// out the JABBER contact and puts the ungrouped one under General, while CDB names the protocol
// and leaves the group field empty.
TEST_F(CliTest, ExportWritesBothFormatsByteForByte)
{
    WriteTemp("in.clb", "Friends;123456789;Bob;\r\n");
    Ok({"import", TempPath("in.clb")});
    Ok({"add", "JABBER", "bob@jabber.org", "Bob", "Friends"});
    Ok({"add", "ICQ", "5", "x;y;", "a;b"});
    Ok({"add", "icq", "77", "Solo"});
    EXPECT_EQ(Ok({"groups"}).out, "NUMBER  GROUP\n2       Friends\n3       a;b\n");

    // Within a group the newest contact comes first, as the messenger gives them.
    const std::string cdb =
        "Friends;bob@jabber.org;Bob;2;0;0;JABBER;\r\n"
        "Friends;123456789;Bob;2;0;0;ICQ;\r\n"
        "a:b;5;x:y:;0;0;0;ICQ;\r\n"
        ";77;Solo;1;0;0;ICQ;\r\n";
    // Three lines, not four, since the JABBER contact has no place here. In the CDB text above,
    // the number after the nickname is 2 for Friends, as the groups table shows it, 1 for the
    // contact without a group, and 0 for a:b, whose stored name a;b differs from the written one.
    const std::string clb =
        "Friends;123456789;Bob;\r\n"
        "a:b;5;x:y:;\r\n"
        "General;77;Solo;\r\n";
    // The cases share one profile and run in order, so an option stored by one case holds for
    // those after it. IcqStyleBr=on from the CR CR LF case is still in force in the last one,
    // which is why that case expects CR CR LF too. Reordering the cases or inserting one changes
    // what the later ones should write.
    struct Case {
        const char* name;
        std::vector<std::string> options;   // stored before the export
        std::vector<std::string> flags;
        std::string file;
    } cases[] = {
        {"stored format, none stored: CDB", {}, {}, cdb},
        {"--clb", {}, {"--clb"}, clb},
        {"--cdb", {}, {"--cdb"}, cdb},
        {"stored CLB", {"FormatGSICQ=0"}, {}, clb},
        {"stored CLB, --cdb", {"FormatGSICQ=0"}, {"--cdb"}, cdb},
        {"CR CR LF", {"FormatGSICQ=off", "IcqStyleBr=on"}, {}, "Friends;123456789;Bob;\r\r\na:b;5;x:y:;\r\r\nGeneral;77;Solo;\r\r\n"},
        // Without the menu item the export runs as the options page's button runs it.
        {"menu item hidden", {"ExportMenu=0"}, {"--cdb"}, "Friends;bob@jabber.org;Bob;2;0;0;JABBER;\r\r\nFriends;123456789;Bob;2;0;0;ICQ;\r\r\na:b;5;x:y:;0;0;0;ICQ;\r\r\n;77;Solo;1;0;0;ICQ;\r\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.options.empty()) {
            std::vector<std::string> args = {"options"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            Ok(args);
        }
        // Taken after the case has stored its options and compared again after the export, so a
        // --clb or --cdb that leaked into the stored format would show as a difference.
        std::string options = Ok({"options", "--json"}).out;
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(TempPath("out"));
        Outcome o = Ok(args);
        // Each contact is one line with a single LF, under CR CR LF as well, so the count of LF is
        // the number saved: 4 for CDB and 3 for CLB. The second number of the summary stays at 4,
        // because it counts the profile and not the file.
        int lines = static_cast<int>(std::count(c.file.begin(), c.file.end(), '\n'));
        EXPECT_EQ(o.out, "[Backup done] " + std::to_string(lines) +
                             " contacts saved\n              There are 4 contacts in the database\n");
        EXPECT_EQ(ReadFileBytes(TempPath("out")), c.file);
        // The flag was for that export only.
        EXPECT_EQ(Ok({"options", "--json"}).out, options);
    }
}

// Looks beneath the commands at the settings rows themselves, since the layout of module, name,
// type and value is what has to agree with the messenger. A change in how add stores a contact
// shows here even when the listings still look right.
TEST_F(CliTest, AddStoresAContactAsTheMessengersProtocolsDo)
{
    Ok({"add", "ICQ", "42", "Ann", "A"});
    // The protocol may be typed in any of these letter cases and is stored as JABBER, but the JID
    // keeps the case it was given. Naming A\B\C also creates the group A\B on the way; A exists
    // already from the contact before.
    Outcome o = Ok({"add", "Jabber", "Bob@Example.org", "Bob", "A\\B\\C"});
    EXPECT_EQ(o.out, "Added the JABBER contact Bob@Example.org \"Bob\" in the group A\\B\\C.\n");
    // An empty nickname with no group: the contact gets a CList/MyHandle row holding an empty
    // text, and no CList/Group row at all.
    Ok({"add", "ICQ", "43", ""});
    // Folds the selected rows into one string, "contact module/name type value", so that a
    // missing, extra or altered row fails a single comparison. Type 255 marks a text, shown in
    // hexadecimal to make each byte visible; the other types show their number. The inner ORDER BY
    // keeps the result stable from run to run.
    auto rows = [&](const std::string& where) {
        return Query(Profile(), "SELECT group_concat(row, ' | ') FROM (SELECT contact || ' ' || CAST(module AS TEXT) || "
                                "'/' || CAST(name AS TEXT) || ' ' || type || ' ' || CASE type WHEN 255 THEN hex(text) ELSE number END AS row "
                                "FROM " + AllSettings() + " WHERE " + where + " ORDER BY contact, module, name)");
    };
    // Texts shown in hexadecimal: 41 is "A", 5C a backslash, 01 the flags.
    EXPECT_EQ(rows("contact > 0"),
              "1 CList/Group 255 41 | 1 CList/MyHandle 255 416E6E | 1 ICQ/UIN 4 42 | 1 Protocol/p 255 494351 | "
              "2 CList/Group 255 415C425C43 | 2 CList/MyHandle 255 426F62 | 2 JABBER/jid 255 426F62404578616D706C652E6F7267 | "
              "2 Protocol/p 255 4A4142424552 | "
              "3 CList/MyHandle 255  | 3 ICQ/UIN 4 43 | 3 Protocol/p 255 494351");
    // The groups are rows of contact 0, named by an index from 0, each text starting with a flags
    // byte of 01 and followed by the full path. Three rows for A, A\B and A\B\C show that the
    // parent was created and that A was not created twice.
    EXPECT_EQ(rows("contact = 0 AND CAST(module AS TEXT) = 'CListGroups'"),
              "0 CListGroups/0 255 0141 | 0 CListGroups/1 255 01415C42 | 0 CListGroups/2 255 01415C425C43");
    // The same JID in other letter case is the same contact.
    o = Quorbel({"add", "JABBER", "bob@example.ORG", "Bob again"});
    // Exit status 1, not 2: the command line is well formed, and it is the profile's contents that
    // stand in the way. The message gives the JID and nickname as stored, not as typed in this
    // attempt.
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("the profile already has the JABBER contact Bob@Example.org (Bob); nothing was added"),
              std::string::npos)
        << o.err;
}

// Setting any option stores all nine, the unnamed ones with the value they had, here their
// defaults. That is why "set" is true throughout in the expected JSON although four options were
// given.
TEST_F(CliTest, OptionsAreStoredAllNineTogetherAndReadBack)
{
    std::string fresh = Ok({"options"}).out;
    EXPECT_NE(fresh.find("ExportMenu         on (not set)       on"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("FormatGSICQ        on (not set)       on"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("ImportMenu         off (not set)      off"), std::string::npos) << fresh;

    // The four arguments differ in form on purpose: the name clbpath is in the wrong letter case,
    // the path is relative, and the switches are spelled yes, false and ON. The name comes back in
    // its proper spelling, the path made absolute from the current folder, and the switches as
    // true or false.
    Outcome o = Quorbel({"options", "--json", "clbpath=in/backup.clb", "StartupExport=yes", "FormatGSICQ=false",
                         "IncHiddenContacts=ON"});
    EXPECT_EQ(o.exit, 0) << o.err;
    std::string expected =
        "[\n"
        "  {\"name\": \"ClbPath\", \"kind\": \"path\", \"value\": \"" + Cwd() + "/in/backup.clb\", \"default\": \"\", \"set\": true},\n"
        "  {\"name\": \"ExportPath\", \"kind\": \"path\", \"value\": \"\", \"default\": \"\", \"set\": true},\n"
        "  {\"name\": \"StartupImport\", \"kind\": \"switch\", \"value\": false, \"default\": false, \"set\": true},\n"
        "  {\"name\": \"StartupExport\", \"kind\": \"switch\", \"value\": true, \"default\": false, \"set\": true},\n"
        "  {\"name\": \"ImportMenu\", \"kind\": \"switch\", \"value\": false, \"default\": false, \"set\": true},\n"
        "  {\"name\": \"ExportMenu\", \"kind\": \"switch\", \"value\": true, \"default\": true, \"set\": true},\n"
        "  {\"name\": \"IcqStyleBr\", \"kind\": \"switch\", \"value\": false, \"default\": false, \"set\": true},\n"
        "  {\"name\": \"FormatGSICQ\", \"kind\": \"switch\", \"value\": false, \"default\": true, \"set\": true},\n"
        "  {\"name\": \"IncHiddenContacts\", \"kind\": \"switch\", \"value\": true, \"default\": false, \"set\": true}\n"
        "]\n";
    EXPECT_EQ(o.out, expected);
    // The run that stored the options printed this already; asking again in a new process shows
    // that the profile holds the same and that the first answer was not just an echo.
    EXPECT_EQ(Ok({"options", "--json"}).out, expected);
    // Stored with the types the plug-in reads: texts and bytes of 0 or 1.
    EXPECT_EQ(Query(Profile(), "SELECT group_concat(name || ':' || type || ':' || number, ',') FROM "
                               "(SELECT CAST(name AS TEXT) AS name, type, number FROM " + AllSettings() + " "
                               "WHERE contact = 0 AND CAST(module AS TEXT) = 'K_Quorbel' ORDER BY 1)"),
              "ClbPath:255:0,ExportMenu:1:1,ExportPath:255:0,FormatGSICQ:1:0,IcqStyleBr:1:0,ImportMenu:1:0,"
              "IncHiddenContacts:1:1,StartupExport:1:1,StartupImport:1:0");

    // The exported file follows the stored format; an empty path stays empty.
    Ok({"options", "ExportPath="});
    // An empty path that has been stored reads "(empty)", which keeps it apart from the "(not
    // set)" of an untouched option.
    EXPECT_NE(Ok({"options"}).out.find("ExportPath         (empty)"), std::string::npos);
}

// The order of the two runs can be read from the result: the exported file holds contacts that
// exist nowhere but in the start-up import file, so the export must have followed the import.
TEST_F(CliTest, StartRunsTheStartUpImportAndThenTheStartUpExport)
{
    WriteTemp("start.clb", "Team\\Core;42;Answer;\r\nTeam;43;Next;\r\n");
    // Storing the switches runs nothing by itself. The files come into play at the start command
    // below, whose summary counts both contacts as new.
    Ok({"options", "StartupImport=1", "ClbPath=" + TempPath("start.clb"), "StartupExport=1",
        "ExportPath=" + TempPath("start.cdb")});
    Outcome o = Quorbel({"start"});
    EXPECT_EQ(o.exit, 0) << o.err;
    // The start-up export shows no summary; the import does, as it created contacts.
    EXPECT_EQ(o.out, "[Done] 2 contacts imported\n       There are 2 contacts in the database\n");
    EXPECT_EQ(o.err, "");
    // The first import line names Team\Core, which creates Team as group 2 and then Team\Core as
    // group 3. The export goes by group, so contact 43 in Team comes before 42 in Team\Core, the
    // reverse of the import file.
    EXPECT_EQ(ReadFileBytes(TempPath("start.cdb")), "Team;43;Next;2;0;0;ICQ;\r\nTeam\\Core;42;Answer;3;0;0;ICQ;\r\n");

    // Only start runs them; the other commands leave the start-up file alone
    // and the switches stored as they were.
    remove(TempPath("start.cdb").c_str());
    // One entry for each command that might have carried the start-up work along, both those that
    // read and those that change the profile. The export file was removed just before, so its
    // return after any of them would show that the start-up export had run.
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
    // Both numbers are 1, so the string is the same whichever row SQLite returns first, and the
    // query needs no ORDER BY.
    EXPECT_EQ(Query(Profile(), "SELECT group_concat(number) FROM settings WHERE contact = 0 AND CAST(name AS TEXT) "
                               "IN ('StartupImport', 'StartupExport')"),
              "1,1");
    // The second start's import finds nothing new and says nothing.
    o = Quorbel({"start"});
    // The import creates nothing this time and its summary is left out, yet the export still runs:
    // its file had been removed and is there again.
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

// Every case runs against one filled profile, and State() must be equal after each, so no case may
// depend on a change made by an earlier one. Each checks the exit status, a telling part of the
// message and the untouched profile.
TEST_F(CliTest, BadInputGetsAClearMessageAndChangesNothing)
{
    ImportExample();
    std::string before = State();
    // The length is given because the text contains a NUL, at which a plain literal would end. It
    // counts 12 characters up to the last semicolon, 2 for CR LF and 3 binary bytes, 17 in all;
    // without it the file would be an ordinary CLB line.
    WriteTemp("binary.clb", std::string("Friends;1;a;\r\n\0\x01\x02", 17));
    WriteTemp("afile", "x");
    // With the leading slash the path has 301 characters, so the case that uses it holds as long
    // as OptionPathChars is smaller than that.
    const std::string longPath(300, 'p');
    // Status 2 stands for a command line that cannot be accepted, and 1 for a run that failed on a
    // file or on what the profile holds. The switch of the wrong kind comes after a valid
    // ImportMenu=1, so the case also requires that nothing is stored when a later assignment is
    // refused. The UIN limits are probed at 0 and at 4294967296, one above the largest 32-bit
    // number.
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
        // The variable is set for one case, picked by its name. Renaming that case without
        // changing the comparison would run a plain contacts command, which succeeds, and the case
        // would fail.
        Env env;
        if (std::string(c.name) == "bad busy timeout")
            env["QUORBEL_BUSY_TIMEOUT"] = "soon";
        Outcome o = Quorbel(c.args, env);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // Only a wrong command line earns the pointer to the help, since the help would not mend a
        // missing file or a full disk.
        if (c.exit == 2) {
            EXPECT_NE(o.err.find("Try 'quorbel --help'"), std::string::npos) << o.err;
        }
        EXPECT_EQ(State(), before);
    }
}

// Covers the four things that can stand at a profile path without being a usable profile. The
// program must recognise each before it writes, because opening one as a profile and setting up
// tables would alter somebody's file.
TEST_F(CliTest, AFileThatIsNoProfileOrIsNewerIsRefusedAndLeftAsItIs)
{
    // A profile of a later schema, made from a real one.
    Ok({"add", "ICQ", "1", "One"});
    // SQLite keeps user_version as a free number in the database header, and here it carries the
    // profile's schema version. The 7 has to stay above SchemaVersion; once the program's own
    // schema reaches it, this file no longer counts as newer.
    Query(Profile(), "PRAGMA user_version = 7");
    std::string newer = TempPath("newer.db");
    // The real profile is moved away rather than copied, so the newer file is a complete profile
    // in everything but its version number.
    rename(Profile().c_str(), newer.c_str());
    std::string text = WriteTemp("notes.txt", "Friends;1;a;\r\n");
    std::string other = TempPath("other.db");
    sqlite3* db = nullptr;
    // A sound database with a foreign table. It passes every check of the SQLite format, so the
    // refusal has to rest on what the database contains.
    sqlite3_open(other.c_str(), &db);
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
        std::string bytes = c.path == folder_ ? "" : ReadFileBytes(c.path);
        // One command that reads and one that writes, since the two could open the profile in
        // different ways and both must refuse it.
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
        // SQLite makes a "-journal" file beside a database when it begins to write. Its absence,
        // together with the equal bytes, shows that no write was begun; neither check applies to
        // the folder.
        if (c.path != folder_) {
            EXPECT_EQ(ReadFileBytes(c.path), bytes);
            EXPECT_FALSE(FileExists(c.path + "-journal"));
        }
    }
}

// Stands in for a full disk with a cap on the size of files the program may write. The import does
// its work and prints its summary, and then the profile cannot take the result, so the test is
// about undoing everything and saying so.
TEST_F(CliTest, AFullDiskUnderTheProfileKeepsItAsItWasBeforeTheImport)
{
    Ok({"add", "JABBER", "keep@example.org", "Keep"});
    std::string before = State();
    std::string big = BigClb(20000);
    // 256 KiB leaves room for a profile with one contact but not for one with 20000 more. If the
    // profile's format became much more compact, the number of lines would have to grow for the
    // limit to be reached.
    Outcome o = Quorbel({"import", big}, {}, 256 * 1024);
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("could not store"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("the profile holds what it held before"), std::string::npos) << o.err;
    // The plug-in's summary stands; the last word says what came of it.
    EXPECT_EQ(o.out, "[Done] 20001 contacts imported\n       There are 20002 contacts in the database\n");
    // The summary on standard output already claims 20001 contacts, plus the one added before to
    // make 20002. This sentence must therefore be the very end of standard error, so that a reader
    // is not left with the claim.
    const std::string last = "quorbel: none of the 20001 contacts imported above were stored in the profile\n";
    // The size is tested first because the subtraction is unsigned: with an output shorter than
    // the sentence it would wrap round, and compare would throw instead of failing the
    // expectation.
    EXPECT_TRUE(o.err.size() >= last.size() && o.err.compare(o.err.size() - last.size(), last.size(), last) == 0)
        << o.err;
    EXPECT_EQ(Query(Profile(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(State(), before);
}

// Permission bits do not hold root back, so the program has to run under an ordinary user for a
// refusal to happen at all. Where no such user can be had, the test is skipped with the reason.
TEST_F(CliTest, UnreadableFilesAreRefused)
{
    std::string whyNot;
    std::optional<uid_t> ordinary = OrdinaryUser(&whyNot);
    if (!ordinary)
        GTEST_SKIP() << whyNot;
    const uid_t user = *ordinary;
    Ok({"add", "ICQ", "1", "One"});
    std::string before = State();
    std::string locked = WriteTemp("locked.clb", "Friends;2;b;\r\n");
    // Mode 0 denies reading to the owner as well, and 0555 lets the folder be entered but nothing
    // be created in it. These are the two refusals tested below, one for import and one for
    // export.
    chmod(locked.c_str(), 0);
    mkdir(TempPath("ro").c_str(), 0555);
    // The program is to run as this user, who must be able to write the profile and the folder it
    // lies in. Without the change of owner every command would fail on the profile, and the
    // messages about the two files would not be reached.
    if (user != 0) {
        ASSERT_EQ(chown(folder_.c_str(), user, user), 0);
        ASSERT_EQ(chown(Profile().c_str(), user, user), 0);
    }
    // Runs one command as the chosen user on the test's profile. The arguments are taken by value,
    // so putting --profile in front leaves the caller's list as it was.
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

// A killed process cannot tidy up after itself, so what was half written has to be undone by
// whoever opens the profile next. The comparison covers contacts from the example as well as one
// added by hand.
TEST_F(CliTest, AnImportKilledMidwayLeavesTheProfileAsItWasBeforeIt)
{
    ImportExample();
    Ok({"add", "JABBER", "lena@example.org", "Lena", "Friends\\Jabber"});
    std::string before = State();
    // The list is this long so that the import is still at work when the signal arrives. A short
    // one could finish between its first report and the kill.
    std::string big = BigClb(300000);

    Child importer = Spawn({"--profile", Profile(), "import", big});
    // Line 1 has been added by the time line 2 is reported.
    ASSERT_TRUE(ReadUntil(importer, "Invalid UIN on line 2", std::chrono::seconds(60))) << importer.err;
    kill(importer.pid, SIGKILL);
    Outcome o = Finish(importer);
    // If the import had already ended, the profile would hold the new contacts or the test would
    // prove nothing. Asking for death by SIGKILL, and for no summary, makes sure the interruption
    // really came midway.
    ASSERT_EQ(o.signal, SIGKILL) << "the import ended before it was killed:\n" << o.out << o.err;
    EXPECT_EQ(o.out.find("[Done]"), std::string::npos) << "the import ended before it was killed";

    // This is the first opening after the kill. SQLite checks the whole file, and then State()
    // confirms that not even the first line, which had been added, was kept.
    EXPECT_EQ(Query(Profile(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(State(), before);
}

// One import holds the profile while two other programs ask for it. The first has a short patience
// and gives up, the second a long one and succeeds once the holder is gone.
TEST_F(CliTest, ASecondProgramWaitsForTheProfileAndThenGivesUpOrGoesOn)
{
    Ok({"add", "ICQ", "1", "One"});
    std::string before = Ok({"contacts"}).out;
    std::string big = BigClb(300000);

    Child importer = Spawn({"--profile", Profile(), "import", big});
    ASSERT_TRUE(ReadUntil(importer, "Invalid UIN on line 2", std::chrono::seconds(60))) << importer.err;
    // A stopped process keeps its locks and makes no progress, so the profile stays in use for as
    // long as the test needs, whatever the speed of the machine.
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
    // The limit is 400 ms; the 50 ms below it allow for coarse timers. The check shows that the
    // program waited before giving up instead of failing at the first busy answer.
    EXPECT_GE(waited, std::chrono::milliseconds(350));

    // A longer one goes on once the import is gone, and sees the profile as
    // it was before that import.
    Child waiter = Spawn({"--profile", Profile(), "contacts"}, {{"QUORBEL_BUSY_TIMEOUT", "30"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // With WNOHANG, waitpid returns 0 as long as the child is running, and does not collect it, so
    // Finish can still fetch its status later.
    EXPECT_EQ(waitpid(waiter.pid, nullptr, WNOHANG), 0) << "the second program did not wait";
    // The kill goes out before the continue. In the other order the import would be free to run on
    // for a moment, and could commit before it died.
    kill(importer.pid, SIGKILL);
    kill(importer.pid, SIGCONT);
    Finish(importer);
    o = Finish(waiter);
    EXPECT_EQ(o.exit, 0) << o.err;
    // The listing equals the one from before the import: the waiter saw neither a part of the
    // killed import nor an error.
    EXPECT_EQ(o.out, before);
    EXPECT_EQ(Query(Profile(), "PRAGMA integrity_check"), "ok");
}

// These runs use Spawn without --profile, so that the program has to find the place itself. The
// folders below data and the two homes do not exist beforehand and must be created by the first
// add.
TEST_F(CliTest, TheDefaultProfileLivesInTheUsersDataFolder)
{
    std::string data = TempPath("data"), home = TempPath("home"), other = TempPath("other");
    mkdir(home.c_str(), 0755);
    mkdir(other.c_str(), 0755);
    // An absolute XDG_DATA_HOME wins, an unset one gives way to HOME, and a relative one is passed
    // over, as the XDG rules ask. The last case has a home of its own; with the one before it, a
    // profile left there would make the check pass for the wrong reason. A nullopt removes the
    // variable from the environment.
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
        // The second process finds the contact the first one stored, and no other, so both arrived
        // at the same new file.
        EXPECT_EQ(o.out, "PROTOCOL  UIN/JID  NICKNAME  GROUP\nICQ       9        Nine\n");
    }
    // With neither variable there is no place to fall back on, and the program must stop and name
    // the option that helps rather than pick a folder.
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
    // The note goes to standard error, so the listing on standard output, "[]" for instance, stays
    // fit for another program to read.
    const std::string said = "quorbel: there is no profile yet at " + data + "/quorbel/profile.db: it is empty\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"contacts"}, "The profile holds no contacts.\n"},
        {{"contacts", "--json"}, "[]\n"},
        {{"groups"}, "The profile holds no groups.\n"},
        {{"codepage"}, "1252\n"},
    };
    // The folder itself is checked, not just the profile in it, after every case. They all share
    // one environment, so a folder made by one command would also show in the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Outcome o = run(c.args);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, said);
        EXPECT_FALSE(FileExists(data));
    }
    Outcome o = run({"options"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("FormatGSICQ"), std::string::npos) << o.out;
    EXPECT_FALSE(FileExists(data));
    // Quiet drops the note, which is information and not an error.
    o = run({"--quiet", "contacts"});
    EXPECT_EQ(o.err, "");

    // The change creates the folders and the profile, and from then on the note has to be gone.
    o = run({"options", "StartupImport=1"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(FileExists(data + "/quorbel/profile.db"));
    o = run({"contacts"});
    EXPECT_EQ(o.err, "");
}

// Shows first a language pack that works, then one with unusable entries, then a file of another
// kind. The three are treated differently: translated, reported entry by entry with the import
// going on, and refused outright.
TEST_F(CliTest, TheMessengersLanguagePackTranslates)
{
    Outcome o = Quorbel({"--langpack", Example("langpack_german.txt"), "import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    // The second line is indented by the width of the translated heading: nine columns for
    // "[Fertig] ", where "[Done] " takes seven. The text comes out as UTF-8.
    EXPECT_EQ(o.out, "[Fertig] 10 Kontakte importiert\n         Die Datenbank enth\xc3\xa4lt 10 Kontakte\n");
    EXPECT_NE(o.err.find("[8x] Ung\xc3\xbcltige UIN in Zeile 6\n"), std::string::npos) << o.err;

    // An entry that cannot be used is named, and its English text shows.
    std::string lang = WriteTemp("langpack_russian.txt",
                                 "Miranda Language Pack Version 1\r\n"
                                 "Language: Russian\r\n"
                                 "Locale: 0419\r\n"
                                 "[Done]\r\n"
                                 "\xC3\xEE\xF2\xEE\xE2\xEE\r\n"
                                 "[%d contacts imported\\nThere are %d contacts in the database]\r\n"
                                 "%s\r\n");
    // Both entries of this pack fail, for different reasons: one has letters the profile's code
    // page cannot hold, the other has %s where the English text has two %d. Used as a format, the
    // latter would take a number for a pointer. The count is 0 because the contacts are in the
    // profile from the run above.
    o = Quorbel({"--langpack", lang, "import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.out, "[Done] 0 contacts imported\n       There are 10 contacts in the database\n");
    // An entry is reported at the line of its English key: three header lines come first, so
    // [Done] is at 4 and, after its translation, the next key at 6.
    EXPECT_NE(o.err.find(lang + ":4: [Done]: holds characters that code page 1252 lacks"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(lang + ":6: [%d contacts imported\\nThere are %d contacts in the database]: the "
                                "translation's format codes differ"),
              std::string::npos)
        << o.err;

    std::string old = WriteTemp("de.lang", "Done=Fertig\r\n");
    o = Quorbel({"--langpack", old, "contacts"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find(old + " is not a language pack: its first line must be \"Miranda Language Pack Version 1\""),
              std::string::npos)
        << o.err;
}

// Runs without HOME and XDG_DATA_HOME, a state in which contacts fails for want of a profile path.
// Help and version must answer before any profile is looked for.
TEST_F(CliTest, HelpAndVersionNeedNoProfile)
{
    Child c = Spawn({"--help"}, {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}});
    Outcome o = Finish(c);
    EXPECT_EQ(o.exit, 0);
    for (const char* word : {"import [--dry-run] FILE", "export [--clb|--cdb] FILE", "convert [--clb|--cdb] IN OUT",
                             "add ICQ UIN NICK [GROUP]", "add JABBER JID NICK [GROUP]", "contacts", "groups",
                             "options NAME=VALUE", "codepage [--force] CP", "start", "--profile PATH",
                             "--codepage CP", "--langpack FILE", "--json", "Exit status", "3 an import"})
        EXPECT_NE(o.out.find(word), std::string::npos) << word;
    c = Spawn({"--version"});
    o = Finish(c);
    EXPECT_EQ(o.exit, 0);
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // output begins with the word.
    EXPECT_EQ(o.out.rfind("quorbel ", 0), 0u) << o.out;
    EXPECT_TRUE(std::regex_search(o.out, std::regex("\nplug-in [A-Za-z_]+ [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << o.out;
}

// An export replaces its target, so a target that is the profile, or a file SQLite keeps beside
// it, would destroy the contacts. The cases reach these files by different names, and all must be
// recognised before anything is opened for writing.
TEST_F(CliTest, AnExportIsRefusedWhenItsFileIsTheProfileOrOneOfItsFiles)
{
    Ok({"add", "ICQ", "1", "One", "Friends"});
    const std::string bytes = ReadFileBytes(Profile());
    const std::string before = State();
    // The folder has to exist for the path sub/../profile.db to resolve, since the system looks up
    // each part in turn.
    mkdir(TempPath("sub").c_str(), 0755);
    ASSERT_EQ(symlink(Profile().c_str(), TempPath("link.db").c_str()), 0);
    // A hard link has a path of its own with nothing pointing back, so comparing resolved paths
    // cannot find it out; device and inode number can.
    ASSERT_EQ(link(Profile().c_str(), TempPath("hard.db").c_str()), 0);
    ASSERT_EQ(symlink((Profile() + "-journal").c_str(), TempPath("journal-link").c_str()), 0);   // leads nowhere yet
    // In the last case the profile is named through link.db, while the journal lies beside the
    // real file. The check must therefore follow the link before it works out the names of the
    // neighbouring files. The message repeats the profile's path as it was given.
    struct Case {
        const char* name;
        std::string profile, target, says;
    } cases[] = {
        {"the profile", Profile(), Profile(), "it is the profile itself"},
        {"another path to it", Profile(), TempPath("sub/../profile.db"), "it is the profile itself"},
        {"a symbolic link to it", Profile(), TempPath("link.db"), "it is the profile itself"},
        {"a hard link to it", Profile(), TempPath("hard.db"), "it is the profile itself"},
        {"its journal", Profile(), Profile() + "-journal", "it is the profile's journal"},
        {"its WAL file", Profile(), Profile() + "-wal", "it is the profile's WAL file"},
        {"its shared-memory file", Profile(), Profile() + "-shm", "it is the profile's shared-memory file"},
        {"a link to its journal", Profile(), TempPath("journal-link"), "it is the profile's journal"},
        {"the journal, profile named by a link", TempPath("link.db"), Profile() + "-journal",
         "it is the profile's journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Child child = Spawn({"--profile", c.profile, "export", "--clb", c.target});
        Outcome o = Finish(child);
        EXPECT_EQ(o.exit, 2) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.says + " (" + c.profile + "), which the export would overwrite; nothing was exported"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(ReadFileBytes(Profile()), bytes);
        // None of the three files existed before, and a refused export must not leave an empty one
        // behind: SQLite would look at it when the profile is next opened.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(FileExists(Profile() + suffix)) << suffix;
    }
    EXPECT_EQ(State(), before);
    // A file beside it is an ordinary export.
    Ok({"export", "--clb", TempPath("profile.db.clb")});
    // The name begins like the profile's but is none of its files, so the refusal may not go by
    // the beginning of a name.
    EXPECT_EQ(ReadFileBytes(TempPath("profile.db.clb")), "Friends;1;One;\r\n");
}

// Two guards are tested, since one is not enough: a path that is harmless when stored can become
// the profile's own if the file is moved later.
TEST_F(CliTest, AStartUpExportNeverWritesOverTheProfile)
{
    Ok({"add", "ICQ", "1", "One"});
    std::string before = State();
    // Refused when it is stored...
    Outcome o = Quorbel({"options", "StartupExport=1", "ExportPath=" + Profile()});
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("ExportPath cannot be " + Profile() + ": it is the profile itself"), std::string::npos)
        << o.err;
    // StartupExport=1 stood before the refused path on the same command line, and it was not
    // stored either.
    EXPECT_EQ(State(), before);

    // ...and when it runs: here the profile has been moved to where a start-up
    // export writes.
    std::string moved = TempPath("moved.db");
    // At this moment the path names no existing file and is accepted. The rename below turns it
    // into the path of the profile itself, without the options being touched.
    Ok({"options", "StartupExport=1", "ExportPath=" + moved, "FormatGSICQ=0"});
    ASSERT_EQ(rename(Profile().c_str(), moved.c_str()), 0);
    const std::string bytes = ReadFileBytes(moved);
    const std::string says = "the start-up export does not run: ExportPath \"" + moved +
                             "\" is the profile itself, which it would overwrite";
    // The start command has to fail with the message, while the two others succeed and say nothing
    // of it: they do not run the export, so they have no reason to warn of it.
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
        // The options case rightly changes the profile, so the whole file cannot be compared. A
        // database begins with this 15-letter text and a NUL, 16 bytes, while an export would
        // begin with a contact line. The length is given so that the NUL is included.
        EXPECT_EQ(ReadFileBytes(moved).substr(0, 16), std::string("SQLite format 3\0", 16));
    }
    // Holding the export back changes nothing else: the contact is there, the switch is still on,
    // and the database is sound.
    EXPECT_EQ(Query(moved, "SELECT count(*) FROM contacts"), "1");
    EXPECT_EQ(Query(moved, "SELECT number FROM settings WHERE contact = 0 AND CAST(name AS TEXT) = 'StartupExport'"),
              "1");
    EXPECT_EQ(Query(moved, "PRAGMA integrity_check"), "ok");
}

// A file cut short still has a proper SQLite header, so it passes for a profile at first glance.
// The program must notice the missing end before it reads or writes any contact.
TEST_F(CliTest, ADamagedProfileIsRefusedAndLeftAsItIs)
{
    ImportExample();
    // SQLite's page size is a power of two from 512 up, and 3000 is a multiple of none of them, so
    // the cut falls inside a page and the file no longer ends on a page border.
    ASSERT_EQ(truncate(Profile().c_str(), static_cast<off_t>(ReadFileBytes(Profile()).size() - 3000)), 0);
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
        // No output at all, not even the opening bracket of the JSON list, so a reader of standard
        // output cannot take a partial list for a whole one.
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("the profile " + Profile() + " is damaged: it holds " + std::to_string(bytes.size()) +
                             " bytes"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(ReadFileBytes(Profile()), bytes);
        EXPECT_FALSE(FileExists(Profile() + "-journal"));
    }
}

// A profile that cannot be changed can still be read. The listings must match those taken while it
// was writable, and every command that would change it must be refused before it does anything.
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
    // Taken while the profile can still be written, as the yardstick for the same three commands
    // below.
    const std::string listed = Ok({"contacts"}).out, groups = Ok({"groups"}).out, options = Ok({"options"}).out;
    const std::string bytes = ReadFileBytes(Profile());
    mkdir(TempPath("out").c_str(), 0755);   // where an export could go
    // The files are given to the user the program will run as, so that the modes set in each case
    // are what decides, and not the ownership.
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
    // The second case leaves the file itself writable. SQLite needs to create its journal in the
    // folder, so a folder that cannot be written makes the profile read-only just the same, and
    // the message has to name the folder as the cause.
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
        // The export is among them although its target folder can be written: the refusal must
        // come from the profile. The empty output shows that the command was stopped at the start
        // and not after half its work.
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
        // The modes are put back in each round, so that the last case does not leave the test with
        // a folder nothing can be removed from.
        chmod(folder_.c_str(), 0755);
        chmod(Profile().c_str(), 0644);
        EXPECT_EQ(ReadFileBytes(Profile()), bytes);
        EXPECT_FALSE(FileExists(Profile() + "-journal"));
    }
}

// Guards against two programs that each hold the profile for reading and each wait for the other
// before writing. Whether they meet in that way depends on timing, hence many pairs instead of
// one.
TEST_F(CliTest, TwoImportsStartedTogetherBothGetThroughOneAfterTheOther)
{
    Ok({"add", "ICQ", "1", "One"});
    constexpr int Pairs = 20;
    const Env env = {{"QUORBEL_BUSY_TIMEOUT", "10"}};
    for (int i = 0; i < Pairs; ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        // Pair 0 uses UINs 1000 and 1001, pair 19 uses 1038 and 1039. No number occurs twice or
        // equals the first contact's 1, so each import adds exactly one contact.
        std::string a = WriteTemp("a.clb", "A;" + std::to_string(1000 + 2 * i) + ";a;\r\n");
        std::string b = WriteTemp("b.clb", "B;" + std::to_string(1001 + 2 * i) + ";b;\r\n");
        // Both are started before either is waited for; finishing the first before starting the
        // second would keep them from ever competing.
        Child first = Spawn({"--profile", Profile(), "import", a}, env);
        Child second = Spawn({"--profile", Profile(), "import", b}, env);
        Outcome x = Finish(first), y = Finish(second);
        // Two that wait for each other hold out until one gives up at its
        // busy timeout, which fails its run.
        EXPECT_EQ(x.exit, 0) << x.err;
        EXPECT_EQ(y.exit, 0) << y.err;
        // Stops at the first failure, since each further pair could spend the full ten seconds of
        // its timeout.
        if (x.exit != 0 || y.exit != 0)
            break;
    }
    // 1 from the beginning and 2 for each of 20 pairs make 41. A smaller number would mean that
    // one import had overwritten the other's work.
    EXPECT_EQ(Query(Profile(), "SELECT count(*) FROM contacts"), std::to_string(1 + 2 * Pairs));
}

// Separates three outcomes that all end in a summary: clean lines, lines imported with a warning,
// and refused lines. Just the last gives ExitLineProblems, so a script can tell that something is
// missing from the profile.
TEST_F(CliTest, AnImportWithProblemsInSomeLinesHasAnExitStatusOfItsOwn)
{
    std::string prose;
    for (int i = 1; i <= 40; ++i)
        prose += "Line " + std::to_string(i) + " of a letter, which is no contact list at all.\n";
    // Past the cap of shown reports, only the plug-in's own reports tell a
    // warning from a refusal: 25 lines that warn, and then one refused or not.
    std::string warnings;
    // Each line has an empty nickname and a UIN of its own, 100 to 124, so each warns and is
    // imported. The refused line added in one case comes 26th, where it may no longer be shown but
    // must still count.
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
        // Each case gets a profile of its own, so that a contact imported by one does not change
        // what another finds.
        std::string profile = TempPath("exit-" + std::to_string(++n) + ".db");
        Child child = Spawn({"--profile", profile, "import", WriteTemp("in.clb", c.file)});
        Outcome o = Finish(child);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        EXPECT_EQ(o.out.rfind("[Done] ", 0), 0u) << o.out;
        // Cuts out the first line with its line end. If there is no line end, find returns npos,
        // adding 1 wraps round to 0, and the result is the empty string that cases without a
        // report expect.
        EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), c.shown) << o.err;
    }
    // Our own export of a contact without a nickname reads back with a warning, and whole.
    Ok({"add", "ICQ", "77", ""});
    // The contact has no group and no nickname, so its line carries an empty nickname field, the
    // very thing the import warns about. The program must accept its own files all the same.
    Ok({"export", "--clb", TempPath("own.clb")});
    Child child = Spawn({"--profile", TempPath("own.db"), "import", TempPath("own.clb")});
    Outcome own = Finish(child);
    EXPECT_EQ(own.exit, 0) << own.err;
    EXPECT_EQ(own.out, "[Done] 1 contact imported\n       There are 1 contacts in the database\n");
    // The start-up import counts for start, which runs it, and not for a
    // command that runs it on its way.
    Ok({"options", "StartupImport=1", "ClbPath=" + WriteTemp("start.clb", "Friends;8;Eight;\r\nFriends;;;\r\n")});
    // The second line of the start-up file has no UIN and is refused. That gives start the status
    // for line problems, while the import of a clean file afterwards ends with 0.
    EXPECT_EQ(Quorbel({"start"}).exit, ExitLineProblems);
    EXPECT_EQ(Quorbel({"contacts"}).exit, 0);
    EXPECT_EQ(Quorbel({"import", WriteTemp("clean.clb", "Friends;9;Nine;\r\n")}).exit, 0);
}

// A nickname may carry bytes that a terminal would obey, so the tables show them as text. The
// literals here are split after some bytes because a hexadecimal escape takes in every hex digit
// that follows: "\x9b31m" in one piece would read 9b31 as a single value.
TEST_F(CliTest, TablesShowControlCharactersEscaped)
{
    // ESC sequences, BEL, and the 8-bit CSI as a byte and as UTF-8.
    WriteTemp("esc.clb",
              "Bad\x1b[2J;5;\x1b]0Xtitle\x07 x\x9b"
              "31m;\r\n"
              "U\xc2\x9b"
              "1m;6;\xc2\x9b"
              "2J ok;\r\n");
    Ok({"import", TempPath("esc.clb")});
    // In windows-1252, the profile's code page, 0x9B is a letter ("\xe2\x80\xba"), not a control.
    EXPECT_EQ(Ok({"contacts"}).out,
              "PROTOCOL  UIN/JID  NICKNAME                GROUP\n"
              "ICQ       5        \\x1b]0Xtitle\\x07 x\xe2\x80\xba" "31m  Bad\\x1b[2J\n"
              "ICQ       6        \xc3\x82\xe2\x80\xba" "2J ok                 U\xc3\x82\xe2\x80\xba" "1m\n");
    // JSON escapes them its own way.
    std::string json = Ok({"contacts", "--json"}).out;
    EXPECT_NE(json.find("\"nickname\": \"\\u001b]0Xtitle\\u0007 x\xe2\x80\xba" "31m\""), std::string::npos) << json;
    // The two bytes that would be a control in UTF-8 are two separate letters in windows-1252, so
    // each is converted by itself and neither is escaped.
    EXPECT_NE(json.find("\"nickname\": \"\xc3\x82\xe2\x80\xba" "2J ok\""), std::string::npos) << json;
}

// Whether a byte is a letter or a control depends on the profile's code page, so the decision
// cannot be made from the byte alone. The same 0x9B is a letter in one test and has to be escaped
// under code page 819.
TEST_F(CliTest, TablesAndMessagesEscapeOnlyWhatTheCodePageLeavesUndefinedOrMakesAControl)
{
    // The expected texts show both sides for each page. 0x81 has no meaning in 1252 and 0x98 none
    // in 1251, so these are escaped, while other bytes of the same range, such as 0x8A, become
    // letters and a different one in each page.
    struct Case {
        int codePage;
        const char* group;       // as the profile holds it
        const char* shown;       // in the groups table
    } cases[] = {
        {1252, "\x8a\xe1rka \x8e" "ena \x84\x93\x97\x80", "\xc5\xa0\xc3\xa1rka \xc5\xbd" "ena \xe2\x80\x9e\xe2\x80\x9c\xe2\x80\x94\xe2\x82\xac"},
        {1252, "left \x81 undefined", "left \\x81 undefined"},
        {1252, "bell\x07 esc\x1b[31m del\x7f", "bell\\x07 esc\\x1b[31m del\\x7f"},
        {1251, "\x8a\x80\x8f", "\xd0\x89\xd0\x82\xd0\x8f"},
        {1251, "\x98", "\\x98"},
        // Latin-1 makes 0x80 to 0x9F the C1 controls: 0x9B is the 8-bit CSI.
        {819, "csi\x9b" "31m \xc2\x9b \xe9t\xe9", "csi\\x9b" "31m \xc3\x82\\x9b \xc3\xa9t\xc3\xa9"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        std::string profile = TempPath("cp-" + std::to_string(++n) + ".db");
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--profile", profile});
            Child child = Spawn(args);
            return Finish(child);
        };
        // The code page is set on the still empty profile, before the import brings in the bytes
        // that are to be read by it.
        ASSERT_EQ(run({"codepage", std::to_string(c.codePage)}).exit, 0);
        ASSERT_EQ(run({"import", WriteTemp("cp.clb", std::string(c.group) + ";1;x;\r\n")}).exit, 0);
        EXPECT_EQ(run({"groups"}).out, std::string("NUMBER  GROUP\n2       ") + c.shown + "\n");
    }

    // The issue's own words: the message of add too.
    ASSERT_EQ(Quorbel({"codepage", "1250"}).exit, 0);
    // Arguments and output are UTF-8, and the profile holds 1250 in between. There the two capital
    // letters are the bytes 0x8A and 0x8E, which lie in the range of the C1 controls, so an escape
    // by range would spoil both names.
    Outcome o = Quorbel({"add", "ICQ", "2", "\xc5\xa0\xc3\xa1rka", "\xc5\xbd" "ena"});
    EXPECT_EQ(o.out, "Added the ICQ contact 2 \"\xc5\xa0\xc3\xa1rka\" in the group \xc5\xbd" "ena.\n") << o.err;
}

// A file name can hold escape sequences just as a nickname can, and an error message repeats it on
// the terminal.
TEST_F(CliTest, FileNamesInTheCommandLinesOwnMessagesAreEscaped)
{
    // No such file is created: each command fails to open it and has to name it, which is the
    // message wanted here.
    const std::string name = TempPath("x-\x1b[31mRED\x07.clb");
    const std::string shown = TempPath("x-\\x1b[31mRED\\x07.clb");
    // Three ways for the name to enter a message: the file to import, the file to convert and the
    // language pack. Each has its own error text, so each has to escape on its own account.
    const std::vector<std::string> commands[] = {
        {"import", name},
        {"convert", name, TempPath("out.cdb")},
        {"--langpack", name, "import", Example("contacts.clb")},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        Outcome o = Quorbel(args);
        EXPECT_NE(o.exit, 0);
        EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\x07'), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(shown), std::string::npos) << o.err;
    }
    Child child = Spawn({"--profile", TempPath("no-such/\x1b]0;t\x07/p.db"), "contacts"});
    Outcome o = Finish(child);
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
}

// A conversion goes through an import and an export, but on a profile made for it. The test checks
// the files written, the wording, the refusals, and that the user's profile plays no part.
TEST_F(CliTest, ConvertWritesTheOtherFormatOnAProfileOfItsOwn)
{
    Ok({"add", "ICQ", "1", "Mine"});
    std::string profileBytes = ReadFileBytes(Profile());
    // One line is refused so that the conversion ends with ExitLineProblems while still writing
    // the two good contacts. Work\Team gets the number 4 in the CDB text because Friends is 2 and
    // its parent Work, created first, is 3.
    std::string in = WriteTemp("in.clb", "Friends;42;Ann;\r\nFriends;4x;Bad;\r\nWork\\Team;43;Bob;\r\n");
    const std::string cdb = "Friends;42;Ann;2;0;0;ICQ;\r\nWork\\Team;43;Bob;4;0;0;ICQ;\r\n";
    const std::string clb = "Friends;42;Ann;\r\nWork\\Team;43;Bob;\r\n";
    // The first two take the format from the output's ending, whatever its letter case. In the
    // third a flag overrules the ending .cdb, and in the fourth a flag is needed because .txt says
    // nothing.
    struct Case {
        std::vector<std::string> args;
        std::string out;             // the file written, relative to the test's folder
        std::string bytes;
    } cases[] = {
        {{"convert", in, TempPath("a.cdb")}, "a.cdb", cdb},
        {{"convert", in, TempPath("b.CLB")}, "b.CLB", clb},
        {{"convert", "--clb", in, TempPath("c.cdb")}, "c.cdb", clb},
        {{"convert", "--cdb", in, TempPath("d.txt")}, "d.txt", cdb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        Outcome o = Quorbel(c.args);
        EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
        EXPECT_EQ(o.err, "[4x] Invalid UIN on line 2\n");
        // In its own words: a conversion has no database to speak of.
        EXPECT_EQ(o.out, "2 contacts read from " + in + "\n2 contacts written to " + c.args.back() + "\n");
        EXPECT_EQ(ReadFileBytes(TempPath(c.out)), c.bytes);
    }
    // A contact read but not written, its names too long for an export line.
    std::string longer = WriteTemp("long.clb", "Friends;42;" + std::string(480, 'n') + ";\r\nFriends;43;Bob;\r\n");
    // The first contact is left out and the second still written, so the two counts differ. Losing
    // a contact on the way out counts as a failed run with status 1, not as a line problem.
    Outcome o = Quorbel({"convert", longer, TempPath("long.cdb")});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.out, "2 contacts read from " + longer + "\n1 contact written to " + TempPath("long.cdb") + "\n");
    EXPECT_NE(o.err.find("[Error] One contact had too long nickname or groupname."), std::string::npos) << o.err;
    // Nothing of it reached the user's profile, nor made a default one.
    EXPECT_EQ(ReadFileBytes(Profile()), profileBytes);
    std::string home = TempPath("home");
    mkdir(home.c_str(), 0755);
    // The same conversion with no --profile: it must do its work without making the default
    // profile or the folder for it.
    Child child = Spawn({"convert", in, TempPath("e.cdb")}, {{"HOME", home}, {"XDG_DATA_HOME", std::nullopt}});
    EXPECT_EQ(Finish(child).exit, ExitLineProblems);
    EXPECT_FALSE(FileExists(home + "/.local/share/quorbel"));

    // Status 2 covers whatever can be told from the arguments, among them an output that is the
    // input or belongs to the profile. Status 1 covers files that turn out missing when they are
    // opened.
    struct Bad {
        std::vector<std::string> args;
        int exit;
        std::string says;
    } bad[] = {
        {{"convert", in, TempPath("f.txt")}, 2, "convert cannot tell the format of " + TempPath("f.txt")},
        {{"convert", in}, 2, "convert takes a CLB file and the file to write"},
        {{"convert", "--cdb", in, in}, 2, "convert would write over the file it reads"},
        {{"convert", "--cdb", in, Profile()}, 2, "which the conversion would overwrite; nothing was written"},
        {{"convert", "--cdb", in, Profile() + "-journal"}, 2, "which the conversion would overwrite"},
        {{"convert", TempPath("none.clb"), TempPath("g.cdb")}, 1, "cannot convert " + TempPath("none.clb")},
        {{"convert", in, TempPath("nowhere/h.cdb")}, 1, "cannot write " + TempPath("nowhere/h.cdb")},
    };
    std::string inBytes = ReadFileBytes(in);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.says);
        Outcome o = Quorbel(b.args);
        EXPECT_EQ(o.exit, b.exit);
        EXPECT_NE(o.err.find(b.says), std::string::npos) << o.err;
        // Checked after every refusal, because the input is itself the target in one case: opening
        // it for writing before the check would already have emptied it.
        EXPECT_EQ(ReadFileBytes(in), inBytes);
        EXPECT_EQ(ReadFileBytes(Profile()), profileBytes);
    }
}

// Runs the program with its standard error on a terminal (a pseudo-terminal
// of the test's), its standard output to /dev/null, and env added to its
// environment; returns what the terminal showed, and the exit status in *exit.
std::string OnTerminal(const std::vector<std::string>& args, int* exit, const Env& env = {})
{
    // The program is to find a terminal on standard error, which a pipe cannot offer. The test
    // reads from the master side what the program writes to the slave side.
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "openpty failed";
    // Writes out what the test has buffered, so that the child does not start with a copy of it.
    fflush(nullptr);
    pid_t pid = fork();
    // In the child, standard input and output go to /dev/null and only standard error to the
    // terminal. The environment is changed here, after the fork, so that the test's own stays as
    // it is; an entry without a value removes the variable.
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(slave, 2);
        close(master);
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // execv wants pointers to non-const characters but does not change them. They point into
        // the strings of args, which live until the program replaces this process, and the list
        // has to end with a null pointer.
        std::vector<char*> argv = {const_cast<char*>(QUORBEL_PROGRAM)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QUORBEL_PROGRAM, argv.data());
        // Reached when the program could not be started. _exit leaves without running the test
        // program's own exit handlers a second time, and 127 is the status shells use for this.
        _exit(127);
    }
    // The parent's copy has to go: as long as any process has the slave side open, the read below
    // would wait for more instead of ending when the program does.
    close(slave);
    std::string shown;
    char buffer[4096];
    ssize_t n;
    // The terminal's end reads EIO once the program has closed it.
    while ((n = read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            shown.append(buffer, static_cast<size_t>(n));
    close(master);
    // The status is collected after the reading has ended. Waiting first could hang, because a
    // terminal holds a limited amount and the program would stop at a full one. A program ended by
    // a signal has no exit status and is given as -1.
    int status = 0;
    waitpid(pid, &status, 0);
    *exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shown;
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
    // The carriage return goes back to the start of the line and ESC [ K erases from there to its
    // end, so each percentage replaces the one before, even where the new text is shorter.
    ASSERT_TRUE(std::regex_search(shown, m, std::regex("\rquorbel: importing: ([0-9]+)%\x1b\\[K"))) << shown;
    // The report of line 2 came out on a line of its own, and the progress
    // line is erased at the end.
    EXPECT_NE(shown.find("[2x] Invalid UIN on line 2"), std::string::npos) << shown;
    // The erasing sequence is four characters: the carriage return, ESC, the bracket and K. The
    // match above has shown the text to be longer than that, so the subtraction cannot go below
    // zero.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K") << shown;

    // In a pipe, nothing of it; with --quiet neither.
    Outcome piped = Quorbel({"import", big}, everyRead);
    EXPECT_EQ(piped.err.find("importing:"), std::string::npos) << piped.err;
    // Still on a terminal and still drawing at every read, so --quiet alone must be what silences
    // it.
    shown = OnTerminal({"--profile", TempPath("quiet.db"), "--quiet", "import", big}, &exit, everyRead);
    EXPECT_EQ(shown.find("importing:"), std::string::npos) << shown;
}

TEST_F(CliTest, AFailedWriteOfAnExportIsFollowedByTheSystemsReason)
{
    // 2000 contacts make a file well past the 4096 bytes that one of the cases allows. With a
    // short list that export would succeed.
    EXPECT_EQ(Quorbel({"import", BigClb(2000)}).exit, ExitLineProblems);
    // /dev/full accepts being opened and refuses every write with ENOSPC. The second reason is the
    // text of EFBIG, which a process gets to see only if it does not let SIGXFSZ, the signal sent
    // with it, end it.
    struct Case {
        const char* name;
        std::string target;
        rlim_t fileLimit;
        const char* reason;
    } cases[] = {
        {"a full disk", "/dev/full", 0, "No space left on device"},
        {"the largest file allowed", TempPath("limited.clb"), 4096, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Quorbel({"export", "--clb", c.target}, {}, c.fileLimit);
        EXPECT_EQ(o.exit, 1);
        // The plug-in's box itself, its second line under the first.
        EXPECT_NE(o.err.find("[Error] Error writing to the file. Is the disk full?\n        The system's reason: " +
                             std::string(c.reason) + "\n"),
                  std::string::npos)
            << o.err;
    }
    // An export that writes says nothing of the kind.
    Outcome o = Quorbel({"export", "--clb", TempPath("fine.clb")});
    // The counterpart on the same profile: the reason must come from the failed write itself and
    // not from an errno left over from earlier calls.
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.err, "");
}

// A CDB list imported by mistake: said once, after the line problems; a CLB
// file with a few bad lines, or with lines that fail in other ways, says nothing of it.
TEST_F(CliTest, ACdbListImportedByMistakeIsToldOnce)
{
    const std::string hint = "quorbel: this looks like a CDB list; the import reads CLB files\n";
    // The example is imported and exported again, so that the CDB list under test is one the
    // program wrote itself, with JABBER contacts if the example has any.
    ImportExample();
    ASSERT_EQ(Quorbel({"export", "--cdb", TempPath("list.cdb")}).exit, 0);
    const std::string cdb = ReadFileBytes(TempPath("list.cdb"));
    const std::string clb = "Friends;1001;Anna;\r\nFriends;1002;Ben;\r\nWork;1003;Carl;\r\n";
    // The last three cases are the ones where the hint would mislead: a good list with a few bad
    // lines, one with two CDB lines beside six of its own, and one whose lines have too many
    // fields but no protocol at the end. So neither a refused line nor the number of fields is
    // enough to give the hint.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string file;
        bool told;
    } cases[] = {
        {"the CDB export of the example", {"import"}, cdb, true},
        {"the same, converted", {"convert"}, cdb, true},
        {"the same, with CR CR LF line ends and a dry run", {"import", "--dry-run"},
         std::regex_replace(cdb, std::regex("\r\n"), "\r\r\n"), true},
        {"the example CLB file, a few of its lines refused", {"import"}, ReadFileBytes(Example("contacts.clb")), false},
        {"a CLB file with two CDB lines among its own", {"import"},
         clb + clb + "Work;1004;Dora;3;0;0;ICQ;\r\nWork;1005;Emil;3;0;0;ICQ;\r\n", false},
        {"lines of too many fields that are no CDB lines", {"import"},
         "a;1;b;c;d;e;f;\r\na;2;b;c;d;e;f;\r\na;3;b;c;d;e;f;\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back(WriteTemp("given.txt", c.file));
        // A conversion also needs an output name, and its ending .clb settles the format without a
        // flag.
        if (args[0] == "convert")
            args.push_back(TempPath("out.clb"));
        Outcome o = Quorbel(args);
        EXPECT_NE(o.exit, 0);
        // The second search starts one character further on and finds any repetition. The last "
        // on line " must lie before the hint; if no report came out at all, rfind returns npos,
        // the largest value, and the comparison fails as it should.
        size_t at = o.err.find(hint);
        EXPECT_EQ(at != std::string::npos, c.told) << o.err;
        if (at != std::string::npos) {
            EXPECT_EQ(o.err.find(hint, at + 1), std::string::npos) << "told twice: " << o.err;
            EXPECT_LT(o.err.rfind(" on line "), at) << "told before the problems: " << o.err;
        }
    }
}

// Quiet removes summaries and warnings but keeps refused lines and errors, and the exit status is
// the same as without it. A script can so rely on the status and show whatever text does appear.
TEST_F(CliTest, QuietShowsOnlyWhatWentWrong)
{
    Outcome o = Quorbel({"--quiet", "import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems);
    EXPECT_EQ(o.out, "");
    // The refused lines, not the warning of line 10.
    EXPECT_EQ(o.err,
              "[8x] Invalid UIN on line 6\n"
              "[CR LF] Syntax error, early line break on line 10\n"
              "[  ] Too long UIN on line 12\n"
              "[;;] Syntax error, too many \";\" characters on line 14\n");
    // The short form, with a command whose confirmation would otherwise go to standard output.
    o = Quorbel({"-q", "add", "ICQ", "5", "Five"});
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.out + o.err, "");
    o = Quorbel({"--quiet", "export", TempPath("out.cdb")});
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.out + o.err, "");
    o = Quorbel({"--quiet", "import", TempPath("missing.clb")});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("cannot import"), std::string::npos) << o.err;
}

// Three sources can set the format, and this fixes their rank: a flag first, then the ending of
// the file name in any letter case, then the stored option.
TEST_F(CliTest, AnExportsFileNameChoosesItsFormatUnlessAFlagDoes)
{
    Ok({"import", WriteTemp("in.clb", "Friends;1;One;\r\n")});
    const char* const clb = "Friends;1;One;\r\n";
    const char* const cdb = "Friends;1;One;2;0;0;ICQ;\r\n";
    // The two flag cases name a file with the opposite ending, so the flag has something to
    // overrule. The .txt case is the one that gets as far as the stored option.
    struct Case {
        std::vector<std::string> flags;
        const char* name;
        const char* written;
    } cases[] = {
        {{}, "a.clb", clb},
        {{}, "a.CLB", clb},
        {{}, "a.cdb", cdb},
        {{}, "a.txt", cdb},          // the stored format, CDB by default
        {{"--cdb"}, "b.clb", cdb},
        {{"--clb"}, "b.cdb", clb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(TempPath(c.name));
        Ok(args);
        EXPECT_EQ(ReadFileBytes(TempPath(c.name)), c.written);
    }
    // The stored format is what it was.
    EXPECT_NE(Ok({"options"}).out.find("FormatGSICQ        on (not set)"), std::string::npos);
}

// A dash lets the program work in a pipeline, where standard output must hold the data and nothing
// else.
TEST_F(CliTest, ADashIsStandardInputOrOutput)
{
    Ok({"import", WriteTemp("in.clb", "Friends;1;One;\r\n")});
    // The data alone on standard output; the summary goes to standard error.
    Outcome o = Ok({"export", "--clb", "-"});
    EXPECT_EQ(o.out, "Friends;1;One;\r\n");
    EXPECT_NE(o.err.find("[Backup done] 1 contact saved"), std::string::npos) << o.err;
    // Makes sure the dash was not taken for a file name in the current folder.
    EXPECT_FALSE(FileExists(Cwd() + "/-"));

    // The program with a file on its standard input.
    auto fed = [](const std::string& input, const std::vector<std::string>& args) {
        // The shell opens the input and is then replaced by the program through exec, so the
        // status collected is the program's own. The argument after the script becomes $0 and the
        // others "$@", and the file name travels in a variable, so no name has to be quoted into
        // the script.
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" <\"$QUORBEL_TEST_INPUT\"", QUORBEL_PROGRAM};
        shell.insert(shell.end(), args.begin(), args.end());
        Child child = testing_support::Spawn("/bin/sh", shell, {{"QUORBEL_TEST_INPUT", input}});
        return Finish(child);
    };
    o = fed(WriteTemp("stdin.clb", "Work;2;Two;\r\nWork;3x;Bad;\r\n"), {"--profile", Profile(), "import", "-"});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.out, "[Done] 1 contact imported\n       There are 2 contacts in the database\n");

    // With a dash for the output there is no ending to go by, hence the flag. Work has number 2
    // here although the test's profile holds Friends before it, which shows that the conversion
    // ran on a profile of its own.
    o = fed(WriteTemp("stdin.clb", "Work;4;Four;\r\n"), {"convert", "--cdb", "-", "-"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "Work;4;Four;2;0;0;ICQ;\r\n");
}

// A dry run has to give the same reports, counts and exit status as the import, and leave no
// trace. The real import afterwards is the proof that its numbers were right.
TEST_F(CliTest, ADryRunShowsWhatTheImportWouldShowAndStoresNothing)
{
    Ok({"add", "ICQ", "1", "Mine"});
    // A start-up export would write a file: a dry run runs neither start-up run.
    Ok({"options", "StartupExport=1", "ExportPath=" + TempPath("start.cdb")});
    // Clears away any file from before, so that one found after the dry run could only have come
    // from it.
    remove(TempPath("start.cdb").c_str());
    std::string profileBytes = ReadFileBytes(Profile());

    Outcome dry = Quorbel({"import", "--dry-run", Example("contacts.clb")});
    EXPECT_EQ(dry.exit, ExitLineProblems) << dry.err;
    // 11 is the ten new contacts and the one added at the start: the total is what the profile
    // would hold, although it is not changed.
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
    // A dry run on a missing profile must count as if one were there, without creating the file to
    // do so.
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
    // The flag is refused with other commands rather than ignored; someone who asked an export for
    // a dry run would otherwise find the file written.
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("--dry-run goes with import"), std::string::npos) << o.err;
}

}  // namespace
