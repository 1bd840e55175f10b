// Running out of memory in the middle of an import or an export, entered as
// the host enters them: the run ends with an error box, the host's state and
// the files as they must be, and nothing leaves through the host's call.
// Native only: the DLL is built without exceptions, and there running out of
// memory ends the process.
#include <filesystem>
#include <new>

#include "host/names.h"
#include "plugin/exports.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "win32/file_calls.h"

using testing_support::ReadFileBytes;

namespace {

int Opened = 0, Closed = 0, Added = 0;

HANDLE CountingCreateFile(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                          DWORD attributes, HANDLE templateFile)
{
    HANDLE file = PosixFileCalls.createFile(path, access, share, security, creation, attributes, templateFile);
    if (file != INVALID_HANDLE_VALUE)
        ++Opened;
    return file;
}

BOOL CountingCloseHandle(HANDLE file)
{
    ++Closed;
    return PosixFileCalls.closeHandle(file);
}

// "DB/Contact/Add" that runs out of memory at the second contact.
INT_PTR AddThenFail(WPARAM, LPARAM)
{
    if (++Added == 2)
        throw std::bad_alloc();
    return reinterpret_cast<INT_PTR>(devhost::Host::Get().AddContact());
}

// "DB/Contact/FindFirst" that runs out of memory, as the export begins its work.
INT_PTR WalkFails(WPARAM, LPARAM)
{
    throw std::bad_alloc();
}

class AllocationFailureTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        Opened = Closed = Added = 0;
        NativeFileCalls.createFile = CountingCreateFile;
        NativeFileCalls.closeHandle = CountingCloseHandle;
    }
    void TearDown() override
    {
        NativeFileCalls = PosixFileCalls;
        HostTest::TearDown();
    }
};

TEST_F(AllocationFailureTest, AnImportEndsWithTheDatabaseSafeAndTheFileClosed)
{
    struct {
        const char* name;
        bool fromStartup;
    } rows[] = {{"the menu command", false}, {"the start-up import in Load", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetHost();
        devhost::DesktopReset();
        Opened = Closed = Added = 0;
        std::string clb = WriteTemp("in.clb", "General;101;One;\r\nGeneral;102;Two;\r\nGeneral;103;Three;\r\n");
        host().SetByte(nullptr, ModuleName, ImportMenuSetting, 1);
        host().SetByte(nullptr, ModuleName, ExportMenuSetting, 0);
        if (row.fromStartup) {
            host().SetByte(nullptr, ModuleName, StartupImportSetting, 1);
            host().SetText(nullptr, ModuleName, ClbPathSetting, clb);
        }
        host().CreateService(SvcAddContact, AddThenFail);
        EXPECT_EQ(Load(host().Link()), 0);
        if (!row.fromStartup) {
            devhost::AnswerFileDialog(clb);
            EXPECT_EQ(host().Call(SvcImportMenuCommand, 0, 0), 0);
        }
        EXPECT_EQ(host().ContactCount(), 1) << "what was imported before stays";
        EXPECT_EQ(host().safetyModeCalls, (std::vector<int>{0, 1}));
        EXPECT_EQ(host().rebuildOrder, (std::vector<std::string>{"begin", "end"}));
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error|Insufficient memory available"}));
        EXPECT_EQ(Opened, 1);
        EXPECT_EQ(Closed, 1) << "the file is closed";
        Unload();
    }
}

TEST_F(AllocationFailureTest, AnExportEndsWithTheEarlierFileAsItWas)
{
    struct {
        const char* name;
        bool fromStartup;
    } rows[] = {{"the menu command", false}, {"the start-up export in Load", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetHost();
        devhost::DesktopReset();
        Opened = Closed = 0;
        std::string target = WriteTemp("contacts.cdb", "earlier;1;export;\r\n");
        HANDLE c = host().AddContact();
        host().SetDword(c, IcqModule, UinSetting, 111);
        if (row.fromStartup) {
            host().SetByte(nullptr, ModuleName, StartupExportSetting, 1);
            host().SetText(nullptr, ModuleName, ExportPathSetting, target);
        }
        // The contact walk, which every export makes inside its work.
        host().CreateService(SvcFindFirst, WalkFails);
        EXPECT_EQ(Load(host().Link()), 0);
        if (!row.fromStartup) {
            devhost::AnswerFileDialog(target);
            EXPECT_EQ(host().Call(SvcExportMenuCommand, 0, 0), 0);
        }
        EXPECT_EQ(ReadFileBytes(target), "earlier;1;export;\r\n");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{"contacts.cdb"})) << "the new file is removed";
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error|Insufficient memory available"}));
        EXPECT_EQ(Opened, Closed) << "every file opened is closed";
        Unload();
    }
}

}  // namespace
