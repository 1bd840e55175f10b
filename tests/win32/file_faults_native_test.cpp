// Failing and short file calls, made through the native layer's table of file
// calls: an import that meets a failed read, an export that meets a failed
// write, close or rename, a full disk, and the count of the export's writes;
// and the export's new file where POSIX differs: permissions, links, streams.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "clb/reader.h"
#include "export/export.h"
#include "host/names.h"
#include "import/import.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "win32/file_calls.h"

using testing_support::ReadFileBytes;

namespace {

// What the replaced entries do; reset for every test.
struct Faults {
    int reads = 0, writes = 0;           // calls made so far
    int failRead = 0;                    // this read call (from 1) fails, giving no byte
    DWORD readAtMost = 0;                // nonzero: no read gives more bytes
    int failWrite = 0;                   // this write call fails, writing nothing
    int shortWrite = 0;                  // this write call writes only half its bytes
    int killAtWrite = 0;                 // the process is killed at this write call
    bool failClose = false, failReplace = false, failMove = false;
    bool failCreateNew = false;          // no new file can be made: access denied
    std::vector<std::string> written;    // every write call's bytes
    std::string folder;                  // where the modes of new files are looked at
    std::vector<mode_t> newFileModes;    // at each write, the permissions of each new file in folder
} F;

HANDLE FaultyCreate(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                    DWORD attributes, HANDLE templateFile)
{
    if (creation == CREATE_NEW && F.failCreateNew) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return PosixFileCalls.createFile(path, access, share, security, creation, attributes, templateFile);
}

bool IsNewFileName(const std::string& name)
{
    return name.rfind("~quorbel-", 0) == 0;
}

BOOL FaultyRead(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* overlapped)
{
    if (++F.reads == F.failRead) {
        *read = 0;
        return FALSE;
    }
    if (F.readAtMost != 0 && toRead > F.readAtMost)
        toRead = F.readAtMost;
    return PosixFileCalls.readFile(file, buffer, toRead, read, overlapped);
}

BOOL FaultyWrite(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* overlapped)
{
    ++F.writes;
    F.written.emplace_back(static_cast<const char*>(buffer), toWrite);
    if (!F.folder.empty())
        for (const auto& entry : std::filesystem::directory_iterator(F.folder)) {
            struct stat st;
            if (IsNewFileName(entry.path().filename().string()) && stat(entry.path().c_str(), &st) == 0)
                F.newFileModes.push_back(st.st_mode & 07777);
        }
    if (F.writes == F.failWrite) {
        *written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    if (F.writes == F.shortWrite)
        toWrite /= 2;
    if (F.writes == F.killAtWrite)
        raise(SIGKILL);
    return PosixFileCalls.writeFile(file, buffer, toWrite, written, overlapped);
}

BOOL FaultyClose(HANDLE file)
{
    BOOL closed = PosixFileCalls.closeHandle(file);
    if (F.failClose)
        SetLastError(ERROR_GEN_FAILURE);
    return F.failClose ? FALSE : closed;
}

BOOL FaultyReplace(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID a, LPVOID b)
{
    if (F.failReplace) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return PosixFileCalls.replaceFile(replaced, replacement, backup, flags, a, b);
}

BOOL FaultyMove(LPCSTR existing, LPCSTR newName)
{
    if (F.failMove) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return PosixFileCalls.moveFile(existing, newName);
}

class FileFaultsTest : public HostTest {
public:
    void SetUp() override
    {
        HostTest::SetUp();
        F = Faults{};
        NativeFileCalls.createFile = FaultyCreate;
        NativeFileCalls.readFile = FaultyRead;
        NativeFileCalls.writeFile = FaultyWrite;
        NativeFileCalls.closeHandle = FaultyClose;
        NativeFileCalls.replaceFile = FaultyReplace;
        NativeFileCalls.moveFile = FaultyMove;
    }
    void TearDown() override
    {
        NativeFileCalls = PosixFileCalls;
        HostTest::TearDown();
    }
    void Fresh()
    {
        StartAgain();
        F = Faults{};
    }
    std::vector<std::string> Files(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Export(int fromStartup, const std::string& path)
    {
        if (fromStartup)
            host().SetText(nullptr, ModuleName, ExportPathSetting, path);
        else
            devhost::AnswerFileDialog(path);
        ExportContacts(fromStartup);
    }
};

const std::string Earlier = "Friends;111;An earlier export;\r\nFriends;222;Still here;\r\n";
// The one box of a failed write, with the system's reason on its second line
// (the native layer's texts are the C library's), or without one.
std::vector<std::string> WriteError(const std::string& reason)
{
    return {"Error|Error writing to the file. Is the disk full?" +
            (reason.empty() ? "" : "\nThe system's reason: " + reason)};
}

TEST_F(FileFaultsTest, AFailedExportLeavesTheEarlierFileByteForByte)
{
    struct {
        const char* name;
        int failWrite, shortWrite;
        bool failClose, failReplace;
        const char* reason;       // what the box's second line gives; a short write has none
    } rows[] = {
        {"the first write fails", 1, 0, false, false, "No space left on device"},
        {"the third write fails", 3, 0, false, false, "No space left on device"},
        {"the third write falls short", 0, 3, false, false, ""},
        {"the last write fails", 5, 0, false, false, "No space left on device"},
        {"the close fails", 0, 0, true, false, "Input/output error"},
        {"putting the new file in place fails", 0, 0, false, true, "Permission denied"},
    };
    for (const auto& row : rows) {
        for (int fromStartup : {0, 1}) {
            SCOPED_TRACE(std::string(row.name) + (fromStartup ? ", start-up" : ", menu"));
            Fresh();
            for (DWORD uin = 1; uin <= 5; ++uin)
                Icq(uin, "c");
            std::string path = WriteTemp("backup.cdb", Earlier);
            F.failWrite = row.failWrite;
            F.shortWrite = row.shortWrite;
            F.failClose = row.failClose;
            F.failReplace = row.failReplace;
            Export(fromStartup, path);
            EXPECT_EQ(ReadFileBytes(path), Earlier);
            EXPECT_EQ(Files(folder_), std::vector<std::string>{"backup.cdb"});
            EXPECT_EQ(Boxes(), WriteError(row.reason));
        }
    }
}

// Killed in the middle of an export: the earlier file is whole; only the
// unfinished new file beside it is left, with the target's permissions, and
// the next export to the target removes it.
TEST_F(FileFaultsTest, AnExportKilledMidwayLeavesTheEarlierFile)
{
    for (DWORD uin = 1; uin <= 5; ++uin)
        Icq(uin, "c");
    std::string path = WriteTemp("backup.cdb", Earlier);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    host().SetText(nullptr, ModuleName, ExportPathSetting, path);
    for (int kill = 0; kill < 12; ++kill) {
        fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            F.killAtWrite = 3;
            ExportContacts(1);
            _exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_EQ(ReadFileBytes(path), Earlier);
    std::vector<std::string> files = Files(folder_);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "backup.cdb");
    ASSERT_TRUE(IsNewFileName(files[1])) << files[1];
    const std::string unfinished = ReadFileBytes(folder_ + "/" + files[1]);
    EXPECT_EQ(std::count(unfinished.begin(), unfinished.end(), '\n'), 2);
    struct stat st;
    ASSERT_EQ(stat((folder_ + "/" + files[1]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ExportContacts(1);
    const std::string next = ReadFileBytes(path);
    EXPECT_EQ(std::count(next.begin(), next.end(), '\n'), 5);
    EXPECT_EQ(Files(folder_), std::vector<std::string>{"backup.cdb"});
    EXPECT_TRUE(Boxes().empty());
}

// The new file never shows more than the target: it has the target's
// permissions from its first line on; a new target gets those a new file gets.
TEST_F(FileFaultsTest, TheNewFileHasTheTargetsPermissionsFromTheStart)
{
    const mode_t umaskNow = umask(022);
    umask(umaskNow);
    struct {
        const char* name;
        bool earlier;
        mode_t target;        // of the earlier file
        mode_t expected;
    } rows[] = {
        {"a private target", true, 0600, 0600},
        {"a target others may read", true, 0644, 0644},
        {"a target for the group", true, 0660, 0660},
        {"a new target", false, 0, 0666 & ~umaskNow},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        Icq(1, "a");
        Icq(2, "b");
        std::string path = TempPath("backup.cdb");
        unlink(path.c_str());
        if (row.earlier) {
            WriteTemp("backup.cdb", Earlier);
            ASSERT_EQ(chmod(path.c_str(), row.target), 0);
        }
        F.folder = folder_;
        Export(1, path);
        ASSERT_EQ(F.newFileModes.size(), 2u);
        EXPECT_EQ(F.newFileModes[0], row.expected);
        EXPECT_EQ(F.newFileModes[1], row.expected);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.expected);
        EXPECT_EQ(Files(folder_), std::vector<std::string>{"backup.cdb"});
    }
}

// A folder that takes no new file: the user is told why, and the earlier file stays.
TEST_F(FileFaultsTest, AFolderThatTakesNoNewFileIsToldAndTheEarlierFileStays)
{
    for (int fromStartup : {0, 1}) {
        SCOPED_TRACE(fromStartup ? "start-up" : "menu");
        Fresh();
        Icq(1, "a");
        std::string path = WriteTemp("backup.cdb", Earlier);
        F.failCreateNew = true;
        Export(fromStartup, path);
        EXPECT_EQ(ReadFileBytes(path), Earlier);
        EXPECT_EQ(Files(folder_), std::vector<std::string>{"backup.cdb"});
        char real[PATH_MAX];
        ASSERT_NE(realpath(path.c_str(), real), nullptr);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|Nothing was exported: no temporary file can be made beside " +
                                                    std::string(real) + ".\nPermission denied"});
        EXPECT_TRUE(F.written.empty());
    }
}

// A file name as long as the system takes still has its new file beside it.
TEST_F(FileFaultsTest, ATargetNameOf255BytesIsReplacedWhole)
{
    for (size_t length : {252u, 255u}) {
        SCOPED_TRACE(length);
        Fresh();
        Icq(1, "a");
        const std::string name = std::string(length - 4, 'n') + ".cdb";
        std::string path = WriteTemp(name, Earlier);
        // A second name of the earlier file keeps it unless it is written in place.
        const std::string second = folder_ + "/earlier";
        ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
        Export(0, path);
        EXPECT_EQ(ReadFileBytes(path), ";1;a;1;0;0;ICQ;\r\n");
        EXPECT_EQ(ReadFileBytes(second), Earlier);
        EXPECT_EQ(Files(folder_), (std::vector<std::string>{"earlier", name}));
        unlink(path.c_str());
        unlink(second.c_str());
    }
}

// Standard output, sent to a file, is written as it stands, where the
// process's own output goes on: no new file beside it, in /dev or anywhere.
TEST_F(FileFaultsTest, StandardOutputIsWrittenDirectly)
{
    Icq(1, "a");
    std::string out = TempPath("stdout.txt");
    host().SetText(nullptr, ModuleName, ExportPathSetting, "/dev/stdout");
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || write(1, "before\n", 7) != 7)
            _exit(2);
        ExportContacts(1);
        if (write(1, "after\n", 6) != 6)
            _exit(2);
        _exit(Boxes().empty() ? 0 : 3);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(out), "before\n;1;a;1;0;0;ICQ;\r\nafter\n");
    EXPECT_EQ(Files(folder_), std::vector<std::string>{"stdout.txt"});
    for (const auto& entry : std::filesystem::directory_iterator("/dev"))
        EXPECT_FALSE(IsNewFileName(entry.path().filename().string())) << entry.path();
    EXPECT_FALSE(testing_support::FileExists("/dev/stdout.tmp"));
}

// A target that is a symbolic link stays one: the file it names gets the
// export, its new file made beside that file, on whatever file system it is.
// A dangling link gets the file it names.
TEST_F(FileFaultsTest, AnExportThroughASymbolicLinkReplacesTheFileItNames)
{
    struct stat here, shm;
    const bool otherDisk = stat(folder_.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev;
    const std::string elsewhere = otherDisk ? "/dev/shm/quorbel-test-" + std::to_string(getpid()) : folder_ + "/far";
    std::filesystem::create_directory(elsewhere);
    struct Remove {
        std::string at;
        ~Remove() { std::filesystem::remove_all(at); }
    } remove{elsewhere};
    struct {
        const char* name;
        bool earlier;         // the named file exists
        bool relative;        // the link names it relative to its own folder
    } rows[] = {
        {"to a file", true, false},
        {"dangling", false, false},
        {"relative, to a file", true, true},
        {"relative, dangling", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (otherDisk ? ", another file system" : ", the same file system"));
        Fresh();
        Icq(1, "a");
        const std::string real = elsewhere + "/real.cdb";
        unlink(real.c_str());
        if (row.earlier)
            testing_support::WriteFileBytes(real, Earlier);
        std::string link = TempPath("link.cdb");
        unlink(link.c_str());
        const std::string named = row.relative ? std::filesystem::relative(real, folder_).string() : real;
        ASSERT_EQ(symlink(named.c_str(), link.c_str()), 0);
        Export(1, link);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(ReadFileBytes(real), ";1;a;1;0;0;ICQ;\r\n");
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(Files(elsewhere), std::vector<std::string>{"real.cdb"});
        std::vector<std::string> here = Files(folder_);
        here.erase(std::remove(here.begin(), here.end(), "far"), here.end());
        EXPECT_EQ(here, std::vector<std::string>{"link.cdb"});
    }
}

TEST_F(FileFaultsTest, AFailedExportToANewPathLeavesNoFile)
{
    for (bool failMove : {false, true}) {
        SCOPED_TRACE(failMove ? "the move fails" : "the second write fails");
        Fresh();
        Icq(1, "a");
        Icq(2, "b");
        F.failWrite = failMove ? 0 : 2;
        F.failMove = failMove;
        Export(0, TempPath("new.cdb"));
        EXPECT_TRUE(Files(folder_).empty());
        EXPECT_EQ(Boxes(), WriteError(failMove ? "Permission denied" : "No space left on device"));
    }
}

// Each line is one write call holding the whole line, in both formats and
// with both line ends.
TEST_F(FileFaultsTest, OneWriteCallPerLine)
{
    for (int cdb : {0, 1}) {
        for (int icqStyle : {0, 1}) {
            SCOPED_TRACE(std::string(cdb ? "cdb" : "clb") + (icqStyle ? ", CR CR LF" : ", CR LF"));
            Fresh();
            host().SetByte(nullptr, ModuleName, FormatGsicqSetting, static_cast<BYTE>(cdb));
            host().SetByte(nullptr, ModuleName, IcqStyleBrSetting, static_cast<BYTE>(icqStyle));
            host().AddGroup("G");
            Icq(1, "a", "G");
            Icq(2, "b");
            Icq(3, std::string(300, 'n'), "G");
            std::string path = TempPath("lines.txt");
            Export(1, path);
            std::string file = ReadFileBytes(path);
            ASSERT_EQ(F.written.size(), 3u);
            std::string joined;
            for (const std::string& w : F.written) {
                EXPECT_EQ(w.find('\n'), w.size() - 1) << "a write is one whole line: " << w;
                joined += w;
            }
            EXPECT_EQ(joined, file);
        }
    }
}

// A read that fails in the middle of an import ends the file there: the lines
// before it are imported and the summary counts them.
TEST_F(FileFaultsTest, AFailedReadEndsTheImportWithTheLinesBeforeIt)
{
    std::string clb;
    for (int i = 0; i < 3000; ++i)
        clb += "Group;" + std::to_string(100000 + i) + ";Contact " + std::to_string(i) + ";\r\n";
    ASSERT_GT(clb.size(), 2 * ClbInputSize);
    const std::string first = clb.substr(0, ClbInputSize);
    const int wholeLines = static_cast<int>(std::count(first.begin(), first.end(), '\n'));
    struct {
        const char* name;
        int failRead;
        int imported;
    } rows[] = {
        {"the first read", 1, 0},
        {"the second read", 2, wholeLines},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        F.failRead = row.failRead;
        devhost::AnswerFileDialog(WriteTemp("big.clb", clb));
        ImportContacts(0);
        EXPECT_EQ(host().ContactCount(), row.imported);
        std::string n = std::to_string(row.imported);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Done|" + n + " contacts imported\nThere are " + n +
                                                    " contacts in the database"});
        EXPECT_EQ(F.reads, row.failRead) << "no read after the failed one";
    }
}

// Reads that give fewer bytes than asked change nothing, the byte-order mark included.
TEST_F(FileFaultsTest, ShortReadsImportTheSameContacts)
{
    const std::string clb = "\xef\xbb\xbf" "Friends;1;Ann;\r\nFriends\\Old;2;Bob;\r\nbad line\nWork;3;Cy;";
    for (DWORD atMost : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE(atMost);
        Fresh();
        F.readAtMost = atMost;
        devhost::AnswerFileDialog(WriteTemp("short.clb", clb));
        ImportContacts(0);
        EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Friends", "Friends\\Old", "Work"}));
        EXPECT_EQ(host().ContactCount(), 3);
        EXPECT_EQ(Boxes().back(), "Done|3 contacts imported\nThere are 3 contacts in the database");
    }
}

// A full disk for real: a small file system of its own, which only root may mount.
TEST_F(FileFaultsTest, AFullDiskLeavesTheEarlierExportAsItWas)
{
    std::string disk = folder_ + "/disk";
    std::filesystem::create_directory(disk);
    if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    struct Unmount {
        std::string at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{disk};
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    for (DWORD uin = 1; uin <= 1500; ++uin)
        Icq(100000000 + uin, "Contact " + std::to_string(uin), "Friends");
    std::string path = disk + "/backup.clb";
    host().SetText(nullptr, ModuleName, ExportPathSetting, path);
    ExportContacts(1);
    const std::string earlier = ReadFileBytes(path);
    ASSERT_GT(earlier.size(), 40000u);        // more than the space left beside it
    ASSERT_TRUE(Boxes().empty());

    host().SetText(host().Contacts()[0], "CList", "MyHandle", "Renamed");
    ExportContacts(1);
    EXPECT_EQ(Boxes(), WriteError("No space left on device"));
    EXPECT_EQ(ReadFileBytes(path), earlier);
    EXPECT_EQ(Files(disk), std::vector<std::string>{"backup.clb"});
}

// Many lines, past the first windows of the mapping the native layer writes
// through: the file holds exactly the bytes written, nothing reserved past them.
TEST_F(FileFaultsTest, ALargeFileHoldsExactlyWhatWasWritten)
{
    std::string path = TempPath("large.txt");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string expected;
    for (int i = 0; expected.size() < 5 * 1024 * 1024; ++i) {
        std::string line = "Group " + std::to_string(i % 7) + ";" + std::to_string(100000 + i) + ";" +
                           std::string(static_cast<size_t>(i % 300), 'n') + ";\r\n";
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) << i;
        ASSERT_EQ(written, line.size());
        expected += line;
    }
    ASSERT_TRUE(CloseHandle(file));
    EXPECT_EQ(ReadFileBytes(path), expected);
    EXPECT_EQ(std::filesystem::file_size(path), expected.size());
}

// Under a limit of the file's size the write that crosses it is the one that
// falls short, with as many bytes as fit, and the one where the process is
// stopped when it does not ignore SIGXFSZ; the writes before it are whole.
TEST_F(FileFaultsTest, TheWriteThatCrossesTheFileSizeLimitIsTheOneThatFails)
{
    constexpr rlim_t Limit = 300500;
    const std::string line(1000, 'x');
    for (bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ as it comes");
        std::string path = TempPath(ignored ? "ignored.txt" : "stopped.txt");
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (ignored)
                signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {Limit, Limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            HANDLE file =
                CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            int whole = 0;
            DWORD written = 0;
            while (whole < 1000 && WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
                ++whole;
            CloseHandle(file);
            _exit(whole == static_cast<int>(Limit / line.size()) && written == Limit % line.size() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (ignored) {
            ASSERT_TRUE(WIFEXITED(status)) << "stopped by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            EXPECT_EQ(WEXITSTATUS(status), 0) << "another write failed, or with another count";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        }
        EXPECT_EQ(ReadFileBytes(path), std::string(Limit, 'x'));
    }
}

}  // namespace
