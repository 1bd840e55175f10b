// K_Quorbel.dll as shipped, not the test program's copy of its code: loaded
// by the stand-in host, it imports a CLB file from the menu and exports it
// back byte for byte, and as CDB; its export's new file and what reads back.
#include <filesystem>
#include <string>

#include "devhost/core/plugin_loader.h"
#include "host/names.h"
#include "tests/support/fixture.h"

using testing_support::PlatformPath;
using testing_support::ReadFileBytes;

namespace {

class ShippedDllTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host().SetByte(nullptr, "K_Quorbel", "ImportMenu", 1);
        std::string path = PlatformPath(QUORBEL_BINARY_DIR "/K_Quorbel.dll");
        ASSERT_TRUE(plugin.LoadDll(path)) << plugin.Problem();
        ASSERT_EQ(plugin.Start(host()), 0);
    }
    void TearDown() override
    {
        plugin.End();
        HostTest::TearDown();
    }
    // Runs a menu command of the DLL, answering its file dialog with path.
    void RunMenuCommand(const char* service, const std::string& path)
    {
        devhost::AnswerFileDialog(path);
        ASSERT_TRUE(host().HasService(service)) << service;
        host().Call(service, 0, 0);
    }

    devhost::PluginLoader plugin;
};

TEST_F(ShippedDllTest, ImportsAndExportsThroughItsMenu)
{
    // In the export's order: group by group as the import creates them, then
    // the contact without a group. UINs of 2^31 and above included.
    const std::string clb =
        "Friends;12345678;Anna;\r\n"
        "Friends\\School;3000000000;Ben;\r\n"
        "Work;4294967295;Carl;\r\n"
        "General;555;Dora;\r\n";
    RunMenuCommand(SvcImportMenuCommand, WriteTemp("in.clb", clb));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Done|4 contacts imported\nThere are 4 contacts in the database"});
    EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Friends", "Friends\\School", "Work"}));

    host().SetByte(nullptr, "K_Quorbel", "FormatGSICQ", 0);
    RunMenuCommand(SvcExportMenuCommand, TempPath("out.clb"));
    EXPECT_EQ(ReadFileBytes(TempPath("out.clb")), clb);

    host().SetByte(nullptr, "K_Quorbel", "FormatGSICQ", 1);
    RunMenuCommand(SvcExportMenuCommand, TempPath("contacts.cdb"));
    EXPECT_EQ(ReadFileBytes(TempPath("contacts.cdb")),
              "Friends;12345678;Anna;2;0;0;ICQ;\r\n"
              "Friends\\School;-1294967296;Ben;3;0;0;ICQ;\r\n"
              "Work;-1;Carl;4;0;0;ICQ;\r\n"
              ";555;Dora;1;0;0;ICQ;\r\n");
    EXPECT_EQ(Boxes().back(), "Backup done|4 contacts saved\nThere are 4 contacts in the database");
}

TEST_F(ShippedDllTest, ItsExportReplacesTheTargetThroughANewFileAndReadsBack)
{
    const std::string mark = "\xef\xbb\xbf";
    host().SetByte(nullptr, "K_Quorbel", "FormatGSICQ", 0);
    host().AddGroup(mark + "g");
    Icq(1, "a\r\nb", (mark + "g").c_str());
    const std::string target = WriteTemp("out.clb", "old;1;x;\r\n");
    const std::vector<std::string> names = testing_support::ExportNewFileNamesOf(target);
    testing_support::WriteFileBytes(names[0], "cut short by a kill");
    RunMenuCommand(SvcExportMenuCommand, target);
    EXPECT_EQ(ReadFileBytes(target), mark + mark + "g;1;a  b;\r\n");
    EXPECT_FALSE(testing_support::FileExists(names[0]));

    std::vector<HANDLE> running;
    for (const std::string& name : names)
        running.push_back(testing_support::HoldAsNewFile(name));
    RunMenuCommand(SvcExportMenuCommand, target);
    for (HANDLE h : running)
        CloseHandle(h);
    for (const std::string& name : names)
        DeleteFileA(name.c_str());
    EXPECT_EQ(ReadFileBytes(target), mark + mark + "g;1;a  b;\r\n");
    const std::string told = "Error|Nothing was exported: no temporary file can be made beside ";
    EXPECT_EQ(Boxes().back().substr(0, told.size()), told);
}

// An earlier export made read-only, at start-up and from the menu: the box
// says why on its second line, in the words of the real FormatMessageA.
TEST_F(ShippedDllTest, ItsWriteFailureSaysTheSystemsReason)
{
    const std::string target = PlatformPath(QUORBEL_BINARY_DIR "/read-only.clb");
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    testing_support::WriteFileBytes(target, "old;1;x;\r\n");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    host().SetByte(nullptr, "K_Quorbel", "FormatGSICQ", 0);
    Icq(7, "Anna");
    char reason[512] = "";
    ASSERT_NE(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED,
                             0, reason, sizeof reason, nullptr),
              0u);
    std::string told(reason);
    told.erase(told.find_last_not_of("\r\n") + 1);
    for (bool fromStartup : {false, true}) {
        SCOPED_TRACE(fromStartup ? "start-up" : "menu");
        devhost::DesktopReset();
        if (fromStartup) {
            host().SetText(nullptr, "K_Quorbel", "ExportPath", target);
            host().SetByte(nullptr, "K_Quorbel", "StartupExport", 1);
            plugin.End();
            ASSERT_TRUE(plugin.LoadDll(PlatformPath(QUORBEL_BINARY_DIR "/K_Quorbel.dll"))) << plugin.Problem();
            ASSERT_EQ(plugin.Start(host()), 0);
        } else {
            RunMenuCommand(SvcExportMenuCommand, target);
        }
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|Error writing to the file. Is the disk full?\n"
                                                    "The system's reason: " + told});
        EXPECT_EQ(ReadFileBytes(target), "old;1;x;\r\n");
    }
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(target.c_str());
}

// A start-up export into a folder that is gone says so at every start, with
// the path and the real FormatMessageA's reason; the menu's summary says
// what it left out.
TEST_F(ShippedDllTest, ItsExportSaysWhatItCouldNotCreateAndWhatItLeftOut)
{
    const std::string target = PlatformPath(QUORBEL_BINARY_DIR "/no-such-folder/backup.clb");
    char reason[512] = "";
    ASSERT_NE(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_PATH_NOT_FOUND,
                             0, reason, sizeof reason, nullptr),
              0u);
    std::string told(reason);
    told.erase(told.find_last_not_of("\r\n") + 1);
    host().SetByte(nullptr, "K_Quorbel", "FormatGSICQ", 0);
    host().SetText(nullptr, "K_Quorbel", "ExportPath", target);
    host().SetByte(nullptr, "K_Quorbel", "StartupExport", 1);
    Icq(7, "Anna");
    host().SetByte(Icq(8, "Ben"), "CList", "Hidden", 1);
    host().SetText(host().AddContact(), "JABBER", "jid", "carl@x.org");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        devhost::DesktopReset();
        plugin.End();
        ASSERT_TRUE(plugin.LoadDll(PlatformPath(QUORBEL_BINARY_DIR "/K_Quorbel.dll"))) << plugin.Problem();
        ASSERT_EQ(plugin.Start(host()), 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|Nothing was exported: " + target +
                                                    " cannot be created.\nThe system's reason: " + told});
    }
    devhost::DesktopReset();
    RunMenuCommand(SvcExportMenuCommand, TempPath("out.clb"));
    EXPECT_EQ(ReadFileBytes(TempPath("out.clb")), "General;7;Anna;\r\n");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Backup done|1 contact saved\nThere are 3 contacts in the database\n"
                                                "Left out: 1 not ICQ, 1 hidden"});
}

// Through a link to a file on another file system (/dev/shm), as Wine shows
// a Unix link: the file it names gets the export and the link stays a link.
TEST_F(ShippedDllTest, ItsExportThroughALinkWritesTheFileItNames)
{
    const std::string folder = PlatformPath(QUORBEL_LINK_FOLDER);
    const std::string real = folder + "\\real.clb";
    const std::string link = PlatformPath(QUORBEL_BINARY_DIR "/link-elsewhere.clb");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    testing_support::WriteFileBytes(real, "old;1;x;\r\n");
    host().SetByte(nullptr, "K_Quorbel", "FormatGSICQ", 0);
    Icq(7, "Anna", "Friends");
    host().AddGroup("Friends");
    RunMenuCommand(SvcExportMenuCommand, link);
    EXPECT_EQ(ReadFileBytes(real), "Friends;7;Anna;\r\n");
    testing_support::WriteFileBytes(real, "changed");
    EXPECT_EQ(ReadFileBytes(link), "changed") << "no longer a link";
    std::vector<std::string> left;
    for (const std::string& at : {folder, PlatformPath(QUORBEL_BINARY_DIR)})
        for (const auto& entry : std::filesystem::directory_iterator(at))
            if (entry.path().filename().string().rfind("~quorbel-", 0) == 0)
                left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_EQ(Boxes().back(), "Backup done|1 contact saved\nThere are 1 contacts in the database");
    DeleteFileA(real.c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
