// Whole exports through the stand-in host, and a CLB export read back by the import.
#include "export/export.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "host/names.h"
#include "import/import.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "tests/support/full_device.h"

using testing_support::ReadFileBytes;

namespace {

// The second line of "No contacts found." when an earlier file was kept.
const std::string KeptLine = " was left as it was: it still holds the earlier export.";

// Adds to HostTest what the export tests share: one menu export that returns the file's bytes, the
// switch to the CLB format, and a listing of the test's folder to find files left behind.
class ExportDriverTest : public HostTest {
public:
    // The answer to the file dialog has to be set before the export runs, since the export asks
    // for it on the way. The path is the same at each call, so an export that writes nothing
    // returns the bytes of the one before. The extension does not choose the format: without Clb()
    // this out.clb receives CDB lines.
    std::string ExportFromMenu()
    {
        std::string path = TempPath("out.clb");
        devhost::AnswerFileDialog(path);
        ExportContacts(0);
        return ReadFileBytes(path);
    }
    // With 0 the lines have the three CLB fields, group, number and name. Tests that do not call
    // this get the longer CDB lines. It is called again after StartAgain wherever CLB is still
    // wanted.
    void Clb() { host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0); }
    // The names of the files in the test's folder, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, and the tests compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Each way of starting the export is tried with and without an earlier file. The target must end
// up with only the new lines, and the folder with only the target.
TEST_F(ExportDriverTest, AnExportTakesTheTargetsPlaceAndLeavesNoOtherFile)
{
    struct {
        const char* name;
        // Passed on to ExportContacts: 0 is the menu, which asks for the file and ends with a box;
        // 1 is the start-up, which takes the path from the settings and stays silent on success.
        int fromStartup;
        bool earlier;         // an earlier export is there
    } rows[] = {
        {"menu, over an earlier export", 0, true},
        {"menu, a new file", 0, false},
        {"start-up, over an earlier export", 1, true},
        {"start-up, a new file", 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        // The folder is emptied for each row, because Files() lists whatever is in it, and a
        // backup.clb from the row before would turn "a new file" into an overwrite.
        testing_support::RemoveTree(folder_);
        std::filesystem::create_directory(folder_);
        Clb();
        Icq(1, "a");
        Icq(2, "b");
        std::string path = TempPath("backup.clb");
        // The earlier file is over 30000 bytes and the new export is 28, two lines of 14. Were the
        // old file overwritten in place without being cut, its tail would show in the comparison.
        if (row.earlier)
            WriteTemp("backup.clb", std::string(30000, 'x') + ";1;old;\r\n");
        if (row.fromStartup)
            host().SetText(nullptr, ModuleName, ExportPathSetting, path);
        else
            devhost::AnswerFileDialog(path);
        ExportContacts(row.fromStartup);
        // The host gives the newest contact first, as the messenger does.
        EXPECT_EQ(ReadFileBytes(path), "General;2;b;\r\nGeneral;1;a;\r\n");
        // A temporary file still lying beside the target would appear here as a second name.
        EXPECT_EQ(Files(), std::vector<std::string>{"backup.clb"});
        EXPECT_EQ(Boxes().size(), row.fromStartup ? 0u : 1u);
    }
}

// A name that looks like a temporary file of the export is no reason to use or delete it: the
// user's file has to keep both its place and its bytes while the export beside it succeeds.
TEST_F(ExportDriverTest, AFileOfTheUsersUnderTheNewFilesNameIsLeftAlone)
{
    Clb();
    Icq(1, "a");
    WriteTemp("backup.clb", "old;1;x;\r\n");
    WriteTemp("backup.clb.tmp", "the user's own");
    devhost::AnswerFileDialog(TempPath("backup.clb"));
    ExportContacts(0);
    EXPECT_EQ(ReadFileBytes(TempPath("backup.clb")), "General;1;a;\r\n");
    EXPECT_EQ(ReadFileBytes(TempPath("backup.clb.tmp")), "the user's own");
    EXPECT_EQ(Files(), (std::vector<std::string>{"backup.clb", "backup.clb.tmp"}));
}

std::string BaseName(const std::string& path)
{
    // Both separators count. Without one, find_last_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is returned.
    return path.substr(path.find_last_of("/\\") + 1);
}

// Leftovers that nobody holds open are removed by the next export, while a name still held by a
// running one is passed over. The held name lies between the two leftovers, so the clean-up has to
// go on past it to reach names[3].
TEST_F(ExportDriverTest, WhatKilledExportsLeftGoesAndANameInUseStays)
{
    Clb();
    Icq(1, "a");
    std::string path = WriteTemp("backup.clb", "old;1;x;\r\n");
    // The names the export may use for its new file beside this path; the test needs at least four
    // of them.
    std::vector<std::string> names = testing_support::ExportNewFileNamesOf(path);
    testing_support::WriteFileBytes(names[0], "Friends;111;cut short");
    testing_support::WriteFileBytes(names[3], "Friends;222;cut short too");
    // The open handle plays another export at work. It must stay open until the checks are done,
    // since the handle is what sets this file apart from the leftovers.
    HANDLE running = testing_support::HoldAsNewFile(names[1]);
    devhost::AnswerFileDialog(path);
    ExportContacts(0);
    EXPECT_EQ(ReadFileBytes(path), "General;1;a;\r\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"backup.clb", BaseName(names[1])}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Backup done|1 contact saved\nThere are 1 contacts in the database"});
    CloseHandle(running);
}

// With each possible name held, the export has no place to write its new file. It must then leave
// the target alone and say so with one box, at start-up as well as from the menu.
TEST_F(ExportDriverTest, WithoutANewFileNothingIsWrittenAndTheUserIsToldWhy)
{
    for (int fromStartup : {0, 1}) {
        SCOPED_TRACE(fromStartup ? "start-up" : "menu");
        StartAgain();
        Clb();
        Icq(1, "a");
        std::string path = WriteTemp("backup.clb", "old;1;x;\r\n");
        std::vector<HANDLE> running;
        std::vector<std::string> names = testing_support::ExportNewFileNamesOf(path);
        for (const std::string& name : names)
            running.push_back(testing_support::HoldAsNewFile(name));
        if (fromStartup)
            host().SetText(nullptr, ModuleName, ExportPathSetting, path);
        else
            devhost::AnswerFileDialog(path);
        ExportContacts(fromStartup);
        // The handles are closed before the checks, so that a failed ASSERT cannot leave them open
        // and the files can be deleted at the end of the row.
        for (HANDLE h : running)
            CloseHandle(h);
        EXPECT_EQ(ReadFileBytes(path), "old;1;x;\r\n");
        // The target and one file for each held name: the export neither removed any nor added
        // one.
        EXPECT_EQ(Files().size(), 1 + names.size());
        ASSERT_EQ(Boxes().size(), 1u);
        // The box names the folder as the helper spells it, so the folder is cut from names[0], up
        // to and including its last separator, and the target's own name is added.
        const std::string told = "Error|Nothing was exported: no temporary file can be made beside " +
                                 names[0].substr(0, names[0].find_last_of("/\\") + 1) + "backup.clb.\n";
        EXPECT_EQ(Boxes()[0].substr(0, told.size()), told);
        // substr throws when it starts past the end. With min, a box that is too short gives an
        // empty reason, and the check below fails with a message instead.
        const std::string reason = Boxes()[0].substr(std::min(told.size(), Boxes()[0].size()));
        EXPECT_FALSE(reason.empty() || reason.back() == '\n') << "the system's reason: " << reason;
        // This loop does not empty the folder between rows, so the held files have to go before
        // the next row takes the same names.
        for (const std::string& name : names)
            DeleteFileA(name.c_str());
    }
}

// The groups are added as B, then A, so list order differs from alphabetical order. B's pass
// writes 5 and then 3, A's pass 4 and then 1, and the contact without a group comes last under
// General.
TEST_F(ExportDriverTest, GroupsInListOrderThenTheRest)
{
    Clb();
    host().AddGroup("B");
    host().AddGroup("A");
    Icq(1, "one", "A");
    Icq(2, "two");
    Icq(3, "three", "B");
    Icq(4, "four", "A");
    Icq(5, "five", "b");          // written in B's pass, with its own letter case
    // Within a group the contacts come as the host gives them: the newest first.
    EXPECT_EQ(ExportFromMenu(),
              "b;5;five;\r\n"
              "B;3;three;\r\n"
              "A;4;four;\r\n"
              "A;1;one;\r\n"
              "General;2;two;\r\n");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Backup done|5 contacts saved\nThere are 5 contacts in the database"});
}

// Team and TEAM both match contact 1, which must still be written once. Contacts whose group no
// pass reaches are collected at the end, newest first, as 4, 3, 2; they keep their own group name,
// and only an empty one becomes General.
TEST_F(ExportDriverTest, EveryContactOnceAndNoneLeftOut)
{
    Clb();
    host().AddGroup("Team");
    host().AddGroup("TEAM");
    // The literal is split because F and a are hexadecimal digits: written as one, the escape
    // would run on into the name.
    host().SetText(nullptr, "CListGroups", "3", "\x01" "Far");   // past the gap at 2: never walked
    Icq(1, "in both", "team");
    Icq(2, "nowhere", "Lost");
    Icq(3, "empty", "");
    Icq(4, "far", "Far");
    EXPECT_EQ(ExportFromMenu(),
              "team;1;in both;\r\n"
              "Far;4;far;\r\n"
              "General;3;empty;\r\n"
              "Lost;2;nowhere;\r\n");
}

// What the database's count service says in the test below.
INT_PTR SaidCount = 0;
// A service is a plain function and cannot capture the test's values, so the answer comes from the
// global that the test sets before each export.
INT_PTR SayCount(WPARAM, LPARAM) { return SaidCount; }

// The count may serve as a hint but must not limit the walk. Of the 40 contacts, the 13 whose
// number divides by 3 are in Team and the other 27 have no group, so both the group pass and the
// pass for the rest are tried with each false count.
TEST_F(ExportDriverTest, EveryContactIsWrittenWhateverCountTheDatabaseGives)
{
    Clb();
    host().AddGroup("Team");
    for (DWORD uin = 1; uin <= 40; ++uin)
        Icq(uin, "n" + std::to_string(uin), uin % 3 == 0 ? "Team" : nullptr);
    const std::string whole = ExportFromMenu();
    // Checks the reference first: if it were short itself, the later exports could be equally
    // short and still match it.
    ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), 40);
    // Fewer, more, none, and what is no count.
    for (INT_PTR said : {INT_PTR{1}, INT_PTR{1000}, INT_PTR{0}, INT_PTR{-5}, devhost::ServiceNotFound}) {
        SCOPED_TRACE(said);
        SaidCount = said;
        host().CreateService(SvcGetCount, SayCount);
        EXPECT_EQ(ExportFromMenu(), whole);
    }
}

// The host names a contact as the messenger does: the name the user gave
// it, else its protocol's nickname; with neither, the plug-in's own text.
TEST_F(ExportDriverTest, AContactWithoutANameOfItsOwnGoesByItsProtocolsNickname)
{
    Clb();
    // An empty nickname counts as none: it gives Unknown, just as a missing one does. The contacts
    // are made by hand below because Icq takes a name, and here the name has to be absent in some
    // rows.
    struct {
        const char* myHandle;    // null: none
        const char* nick;        // ICQ/Nick, null: none
        const char* line;
    } rows[] = {
        {"Given", "Nick", "General;1;Given;\r\n"},
        {nullptr, "Nick", "General;1;Nick;\r\n"},
        {nullptr, "", "General;1;Unknown;\r\n"},
        {nullptr, nullptr, "General;1;Unknown;\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        StartAgain();
        Clb();
        HANDLE c = host().AddContact();
        host().SetDword(c, "ICQ", "UIN", 1);
        host().SetText(c, "Protocol", "p", "ICQ");
        if (row.myHandle != nullptr)
            host().SetText(c, "CList", "MyHandle", row.myHandle);
        if (row.nick != nullptr)
            host().SetText(c, "ICQ", "Nick", row.nick);
        EXPECT_EQ(ExportFromMenu(), row.line);
    }
}

// The first number after the name tells the cases apart: 2 for Team, the only group in the list, 1
// for a contact without a group, and 0 for a group the list does not hold. Unlike CLB, a missing
// group leaves the field empty instead of saying General.
TEST_F(ExportDriverTest, CdbNumbersForContactsOutsideTheList)
{
    host().AddGroup("Team");
    Icq(1, "a", "Team");
    Icq(2, "b", "Lost");
    Icq(3, "c");
    EXPECT_EQ(ExportFromMenu(),
              "Team;1;a;2;0;0;ICQ;\r\n"
              ";3;c;1;0;0;ICQ;\r\n"
              "Lost;2;b;0;0;0;ICQ;\r\n");
}

// The count of contacts in the database includes the hidden ones: one visible and one hidden give
// "1 contact saved" but "There are 2 contacts". The earlier file stays only when nothing was
// saved.
TEST_F(ExportDriverTest, SummariesAndSilentSkips)
{
    struct {
        const char* name;
        int contacts;         // ICQ contacts
        int hidden;           // and hidden ones
        std::string box;
    } rows[] = {
        {"none", 0, 0, "Error|No contacts found.\n" + TempPath("old.cdb") + KeptLine},
        {"all hidden", 0, 2, "Error|No contacts found.\nLeft out: 2 hidden\n" + TempPath("old.cdb") + KeptLine},
        {"one", 1, 1, "Backup done|1 contact saved\nThere are 2 contacts in the database\nLeft out: 1 hidden"},
        {"three", 3, 0, "Backup done|3 contacts saved\nThere are 3 contacts in the database"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        // Visible contacts are numbered from 10 and hidden ones from 20, so the numbers stay
        // distinct as long as a row has no more than ten of each.
        for (int i = 0; i < row.contacts; ++i)
            Icq(static_cast<DWORD>(10 + i), "c");
        for (int i = 0; i < row.hidden; ++i)
            host().SetByte(Icq(static_cast<DWORD>(20 + i), "h"), "CList", "Hidden", 1);
        std::string path = WriteTemp("old.cdb", "old content\r\n");
        devhost::AnswerFileDialog(path);
        ExportContacts(0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{row.box});
        std::string written = ReadFileBytes(path);
        // Each saved contact is one line, so counting line ends also shows that no old content is
        // left in front or behind.
        if (row.contacts == 0)
            EXPECT_EQ(written, "old content\r\n");
        else
            EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), row.contacts);
    }
}

// Silence is part of the result: a successful start-up export may neither ask for a file nor show
// a summary.
TEST_F(ExportDriverTest, StartUpExportWritesExportPathWithoutSummary)
{
    Icq(1, "a");
    std::string path = WriteTemp("start.cdb", "stale");
    host().SetText(nullptr, ModuleName, ExportPathSetting, path);
    ExportContacts(1);
    EXPECT_EQ(ReadFileBytes(path), ";1;a;1;0;0;ICQ;\r\n");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(devhost::FileDialogsSeen().empty());
}

// An export with no contact to save (a mistyped profile, everything hidden)
// must not turn the earlier backup into an empty file.
TEST_F(ExportDriverTest, AnExportThatSavesNothingKeepsTheEarlierFile)
{
    struct {
        const char* name;
        int fromStartup;
        bool earlier;
    } rows[] = {
        {"menu, over an earlier export", 0, true},
        {"menu, a new file", 0, false},
        {"start-up, over an earlier export", 1, true},
        {"start-up, a new file", 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        testing_support::RemoveTree(folder_);
        std::filesystem::create_directory(folder_);
        // The only contact is hidden and hidden ones are not included, so the database is not
        // empty but there is nothing to save.
        host().SetByte(Icq(1, "hidden"), "CList", "Hidden", 1);
        std::string path = TempPath("old.cdb");
        if (row.earlier)
            WriteTemp("old.cdb", "old content\r\n");
        if (row.fromStartup)
            host().SetText(nullptr, ModuleName, ExportPathSetting, path);
        else
            devhost::AnswerFileDialog(path);
        ExportContacts(row.fromStartup);
        EXPECT_EQ(ReadFileBytes(path), row.earlier ? "old content\r\n" : "");
        // The file is there in all four rows. Where none existed before, the export leaves an
        // empty one, which is why the bytes above are expected to be "" and the name is listed
        // here.
        EXPECT_EQ(Files(), std::vector<std::string>{"old.cdb"});
        std::vector<std::string> boxes;
        // At start-up no box is expected. From the menu, the line about the kept file appears only
        // if there was one to keep.
        if (!row.fromStartup)
            boxes.push_back(row.earlier ? "Error|No contacts found.\nLeft out: 1 hidden\n" + path + KeptLine
                                        : "Error|No contacts found.\nLeft out: 1 hidden");
        EXPECT_EQ(Boxes(), boxes);
    }
}

// Four ways of having no target: the setting missing, of the wrong type, the dialog cancelled, and
// an empty text. The one check at the end covers them all, since no box may have come from any of
// them.
TEST_F(ExportDriverTest, NothingHappensWithoutAFile)
{
    Icq(1, "a");
    ExportContacts(1);                               // no "ExportPath"
    host().SetDword(nullptr, ModuleName, ExportPathSetting, 4);
    ExportContacts(1);                               // not a text
    devhost::CancelFileDialog();
    ExportContacts(0);
    host().SetText(nullptr, ModuleName, ExportPathSetting, "");
    ExportContacts(1);
    EXPECT_TRUE(Boxes().empty());
}

// The system's text for error, without its line end.
std::string SystemText(DWORD error)
{
    // Starts out empty, so a code the system has no text for gives an empty result.
    char reason[512] = "";
    // System texts can hold placeholders such as %1. With no arguments passed, they have to be
    // left as they are by the IGNORE_INSERTS flag.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason, sizeof reason,
                   nullptr);
    std::string text(reason);
    // If nothing but line ends is there, the search gives npos, npos + 1 is 0, and the whole text
    // is erased.
    text.erase(text.find_last_not_of("\r\n") + 1);
    return text;
}

// An automatic backup that can no longer be written must say so at every
// start, as the menu's export does, with the path and the system's reason.
TEST_F(ExportDriverTest, AFileThatCannotBeCreatedIsToldWithItsPathAndReason)
{
    // Made once for all rows; the last row uses it as its target, so it has to outlast StartAgain.
    std::filesystem::create_directory(folder_ + "/a folder");
    struct {
        const char* name;
        int fromStartup;
        std::string path;
        std::vector<DWORD> errors;   // the system's codes it may be told with
    } rows[] = {
        // Windows says the path is not found, POSIX that the file is not.
        // (Windows' own save dialog takes no path in a folder that is not
        // there; the stand-in's does.)
#ifndef _WIN32
        {"menu, no such folder", 0, TempPath("no/such/folder/x.cdb"), {ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND}},
#endif
        {"start-up, no such folder", 1, TempPath("gone/backup.cdb"), {ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND}},
        {"start-up, a folder by that name", 1, TempPath("a folder"), {ERROR_ACCESS_DENIED, ERROR_DIRECTORY}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        Icq(1, "a");
        // Twice: each start that meets it says it again.
        for (int run = 0; run < 2; ++run) {
            if (row.fromStartup)
                host().SetText(nullptr, ModuleName, ExportPathSetting, row.path);
            else
                devhost::AnswerFileDialog(row.path);
            // The return value stays 0 on failure, so the box is the only sign of it that the test
            // can look for.
            EXPECT_EQ(ExportContacts(row.fromStartup), 0);
        }
        // Must hold before the boxes are read by index below.
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[0], Boxes()[1]);
        const std::string told = "Error|Nothing was exported: ";
        const std::string box = Boxes()[0];
        ASSERT_EQ(box.substr(0, told.size()), told);
        // The path as given or as the system names it in full; then the reason.
        const std::string rest = box.substr(told.size());
        const size_t end = rest.find(" cannot be created.\nThe system's reason: ");
        ASSERT_NE(end, std::string::npos) << box;
        std::string shown = rest.substr(0, end), given = row.path;
        // The system may spell the path with backslashes where the test used slashes, so both are
        // brought to one form before comparing.
        std::replace(shown.begin(), shown.end(), '\\', '/');
        std::replace(given.begin(), given.end(), '\\', '/');
        // Only the part from the test's own folder name onwards is compared, because what stands
        // before it can differ once the system writes the path in full.
        EXPECT_NE(shown.find(given.substr(given.find("quorbel-test"))), std::string::npos) << shown;
        // The search starts at the end of the path, so a colon inside the path, as after a drive
        // letter, is not taken for the one before the reason.
        const std::string reason = rest.substr(rest.find(": ", end) + 2);
        // One matching code is enough. Codes without a system text are skipped, or an empty reason
        // would match them and pass.
        bool known = false;
        for (DWORD e : row.errors)
            known = known || (!SystemText(e).empty() && reason == SystemText(e));
        EXPECT_TRUE(known) << "the system's reason: " << reason;
        EXPECT_FALSE(std::filesystem::is_regular_file(row.path)) << "nothing is made";
    }
}

// One line under the summary, only when contacts were left out: the count
// of each reason, the reasons in one order.
TEST_F(ExportDriverTest, TheSummarySaysWhatWasLeftOutAndWhy)
{
    // Each row accounts for all seven contacts. CLB: 2 saved, 3 not ICQ (two Jabber and one
    // without a protocol), 1 hidden, 1 too long. With hidden ones included, 3 + 3 + 1. CDB: 4 + 1
    // + 1 + 1, the Jabber contacts now being saved.
    struct {
        const char* name;
        bool cdb;
        bool includeHidden;
        std::string box;
    } rows[] = {
        {"CLB", false, false,
         "Backup done|2 contacts saved\nThere are 7 contacts in the database\n"
         "Left out: 3 not ICQ, 1 hidden, 1 with too long names"},
        {"CLB with hidden contacts", false, true,
         "Backup done|3 contacts saved\nThere are 7 contacts in the database\n"
         "Left out: 3 not ICQ, 1 with too long names"},
        // The CDB list holds the Jabber contacts; only the one of neither protocol stays out.
        {"CDB", true, false,
         "Backup done|4 contacts saved\nThere are 7 contacts in the database\n"
         "Left out: 1 neither ICQ nor Jabber, 1 hidden, 1 with too long names"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        host().SetByte(nullptr, ModuleName, FormatGsicqSetting, row.cdb ? 1 : 0);
        host().SetByte(nullptr, ModuleName, IncHiddenContactsSetting, row.includeHidden ? 1 : 0);
        Icq(1, "a", "Friends");
        Icq(2, "b");
        host().SetByte(Icq(3, "hidden", "Friends"), "CList", "Hidden", 1);
        Icq(4, std::string(490, 'n'));
        for (const char* jid : {"ann@x.org", "bob@x.org"}) {
            HANDLE j = host().AddContact();
            host().SetText(j, "JABBER", "jid", jid);
        }
        host().SetText(host().AddContact(), "CList", "MyHandle", "no protocol");
        devhost::AnswerFileDialog(TempPath("out"));
        ExportContacts(0);
        // The contact with the long name can bring up a box of its own earlier, so the summary is
        // looked for in the last one; back() needs the list not to be empty.
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back(), row.box);
    }
}

// The contact that does not fit gets its error box at once, before the summary, and the summary
// counts it again among those left out.
TEST_F(ExportDriverTest, TooLongContactIsReportedAndTheExportGoesOn)
{
    Clb();
    Icq(1, std::string(480, 'n'));
    Icq(2, "b");
    EXPECT_EQ(ExportFromMenu(), "General;2;b;\r\n");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "Error|One contact had too long nickname or groupname.\nThe contact was not saved.",
                           "Backup done|1 contact saved\nThere are 2 contacts in the database\n"
                           "Left out: 1 with too long names"}));
}

// Three contacts but one box: the export stops at the failed write instead of reporting it for
// each contact. A failure is shown at start-up too, although success there is silent.
TEST_F(ExportDriverTest, FailedWriteEndsTheExportWithOneBoxAndNoSummary)
{
    for (int fromStartup : {0, 1}) {
        SCOPED_TRACE(fromStartup ? "start-up" : "menu");
        StartAgain();
        Icq(1, "a");
        Icq(2, "b");
        Icq(3, "c");
        if (fromStartup)
            host().SetText(nullptr, ModuleName, ExportPathSetting, testing_support::FullDevicePath());
        else
            devhost::AnswerFileDialog(testing_support::FullDevicePath());
        EXPECT_EQ(ExportContacts(fromStartup), 0);
        // The system's own text for a full disk on the second line: the real
        // FormatMessageA's under Wine, the C library's natively.
        char reason[512] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_DISK_FULL, 0, reason,
                       sizeof reason, nullptr);
        std::string told(reason);
        told.erase(told.find_last_not_of("\r\n") + 1);
        // Without a text from the system the comparison below would accept a box that gives no
        // reason.
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|Error writing to the file. Is the disk full?\n"
                                                    "The system's reason: " + told});
        // A device is written as it stands, never renamed over.
        EXPECT_FALSE(testing_support::FileExists(std::string(testing_support::FullDevicePath()) + ".tmp"));
    }
}

TEST_F(ExportDriverTest, JabberOnlyInCdb)
{
    HANDLE j = host().AddContact();
    host().SetText(j, "JABBER", "jid", "ann@x.org");
    host().SetText(j, "CList", "MyHandle", "Ann");
    EXPECT_EQ(ExportFromMenu(), ";ann@x.org;Ann;1;0;0;JABBER;\r\n");
    // Clears what the first export showed, so the last check sees only the box of the second. The
    // database has to stay, as the second export still counts the Jabber contact.
    devhost::DesktopReset();
    Clb();
    // Nothing to save as CLB: the CDB export stays.
    EXPECT_EQ(ExportFromMenu(), ";ann@x.org;Ann;1;0;0;JABBER;\r\n");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|No contacts found.\nLeft out: 1 not ICQ\n" + TempPath("out.clb") +
                                                KeptLine});
}

// What goes out as CLB must come back the same, apart from what the format cannot hold: the Jabber
// contact is left out, and a semicolon, which separates the fields, returns as a colon.
TEST_F(ExportDriverTest, ClbExportImportsBackIntoAnEmptyDatabase)
{
    Clb();
    host().SetByte(nullptr, ModuleName, IncHiddenContactsSetting, 1);
    host().AddGroup("Work");
    host().AddGroup("Work\\Team");
    host().AddGroup("Work\\Team\\Core");
    host().AddGroup("Fam;ily");
    Icq(100, "Ann", "Work\\Team\\Core");
    // 2147483648 is one more than a signed 32-bit number can hold, and the next contact has the
    // largest unsigned one, 4294967295. Either would come back changed if the number passed
    // through a signed type.
    Icq(0x80000000u, "Big;Guy", "Fam;ily");
    Icq(0xFFFFFFFFu, "Max", "Work");
    Icq(7, "Loose");
    host().SetByte(Icq(8, "Shy", "Work\\Team"), "CList", "Hidden", 1);
    HANDLE j = host().AddContact();
    host().SetText(j, "JABBER", "jid", "j@x");
    host().SetText(j, "CList", "Group", "Work");
    std::string clb = ExportFromMenu();

    // The import must meet an empty database; otherwise the contacts still there could hide one
    // that failed to come back.
    StartAgain();
    devhost::AnswerFileDialog(WriteTemp("back.clb", clb));
    ImportContacts(0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Done|5 contacts imported\nThere are 5 contacts in the database"});
    // Keyed by number, so the order of the imported contacts does not matter. A contact imported
    // twice would be lost in the map, but the count of 5 in the box rules that out.
    std::map<DWORD, std::pair<std::string, std::string>> back;
    for (HANDLE c : host().Contacts()) {
        auto group = host().Find(c, "CList", "Group");
        back[host().Find(c, "ICQ", "UIN")->number] = {host().Find(c, "CList", "MyHandle")->text,
                                                      group ? group->text : "(none)"};
    }
    // Contact 7 had no group and went out under General; the import has to turn that back into no
    // group, not into a group of that name.
    std::map<DWORD, std::pair<std::string, std::string>> expected = {
        {100, {"Ann", "Work\\Team\\Core"}},
        {0x80000000u, {"Big:Guy", "Fam:ily"}},
        {0xFFFFFFFFu, {"Max", "Work"}},
        {7, {"Loose", "(none)"}},
        {8, {"Shy", "Work\\Team"}},
    };
    EXPECT_EQ(back, expected);
    auto groups = host().Groups();
    std::sort(groups.begin(), groups.end());
    // The nested groups have to exist at each level again, and no General may have been added.
    EXPECT_EQ(groups, (std::vector<std::string>{"Fam:ily", "Work", "Work\\Team", "Work\\Team\\Core"}));
}

// Line breaks in a nickname or a group become spaces, and a first group that
// begins with the bytes of a byte-order mark keeps them: every contact reads
// back with its fields.
TEST_F(ExportDriverTest, LineBreaksAndAMarkAtTheStartReadBack)
{
    // The export puts a mark of its own before a text that already begins with these bytes. The
    // reader takes off the first one and the second stays part of the group's name, which is why
    // the file starts with two.
    const std::string mark = "\xef\xbb\xbf";
    Clb();
    host().AddGroup(mark + "g");
    host().AddGroup("Wo\r\nrk");
    Icq(1, "a", (mark + "g").c_str());
    // Each line-break character becomes one space, so \r\n leaves two and the name comes back as
    // "Ann" with two spaces. A raw break would split the contact over two lines of the file.
    Icq(2, "Ann\r\n", "Wo\r\nrk");
    Icq(3, "\n");
    Icq(4, "x\ry", "Wo\r\nrk");
    std::string clb = ExportFromMenu();
    // The newest contact of a group comes first.
    EXPECT_EQ(clb, mark + mark + "g;1;a;\r\nWo  rk;4;x y;\r\nWo  rk;2;Ann  ;\r\nGeneral;3; ;\r\n");

    StartAgain();
    devhost::AnswerFileDialog(WriteTemp("back.clb", clb));
    ImportContacts(0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Done|4 contacts imported\nThere are 4 contacts in the database"});
    std::map<DWORD, std::pair<std::string, std::string>> back;
    // Text stands in "(missing)" for a setting that is not there; that is what contact 3, exported
    // under General, is expected to show as its group.
    for (HANDLE c : host().Contacts())
        back[Uin(c)] = {Text(c, "CList", "MyHandle"), Text(c, "CList", "Group")};
    std::map<DWORD, std::pair<std::string, std::string>> expected = {
        {1, {"a", mark + "g"}},
        {2, {"Ann  ", "Wo  rk"}},
        {3, {" ", "(missing)"}},
        {4, {"x y", "Wo  rk"}},
    };
    EXPECT_EQ(back, expected);
}

}  // namespace
