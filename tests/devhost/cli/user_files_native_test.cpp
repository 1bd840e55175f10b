// The user's own files through the command line: a backup is never replaced
// by nothing, and a mistyped or empty profile is never taken for a new one by
// a command that has nothing to put in it.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "devhost/profile/dat_format.h"
#include "tests/support/cli_run.h"

namespace {

using cli_tests::CliTest;
using cli_tests::Spawn;
using testing_support::Child;
using testing_support::Finish;
using testing_support::Outcome;
using testing_support::ReadFileBytes;

class UserFilesTest : public CliTest {
protected:
    std::string whyNot_;
    // The program on the profile at path, with quorbel's configuration in the test's folder.
    Outcome On(const std::string& path, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--profile", path});
        Child c = Spawn(args, {{"XDG_CONFIG_HOME", TempPath("config")}});
        return Finish(c);
    }
};

TEST_F(UserFilesTest, AnExportThatSavesNothingKeepsTheBackupAndSaysSo)
{
    std::string backup = WriteTemp("backup.clb", "Friends;12345678;Anna;\r\n");
    Ok({"options", "IcqStyleBr=0"});   // a profile without contacts
    Outcome o = Quorbel({"export", backup});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.err, "[Error] No contacts found.\n        " + backup +
                         " was left as it was: it still holds the earlier export.\n");
    EXPECT_EQ(ReadFileBytes(backup), "Friends;12345678;Anna;\r\n");
    // With no earlier file, the export makes its empty one, as before.
    Outcome fresh = Quorbel({"export", TempPath("new.clb")});
    EXPECT_EQ(fresh.exit, 1);
    EXPECT_EQ(fresh.err, "[Error] No contacts found.\n");
    EXPECT_TRUE(testing_support::FileExists(TempPath("new.clb")));
}

// A mistyped --profile made a new, empty profile, and its export then wiped
// the backup.
TEST_F(UserFilesTest, AProfileThatIsNotThereIsMadeOnlyByCommandsThatWrite)
{
    std::string backup = WriteTemp("backup.clb", "Friends;12345678;Anna;\r\n");
    for (const char* ending : {"typo.db", "typo.dat"}) {
        const std::string typo = TempPath(ending);
        for (const std::vector<std::string>& command : {std::vector<std::string>{"export", backup},
                                                        {"contacts"}, {"groups"}, {"start"}}) {
            SCOPED_TRACE(std::string(ending) + ": " + command[0]);
            Outcome o = On(typo, command);
            EXPECT_EQ(o.exit, 1);
            EXPECT_EQ(o.err, "quorbel: no profile at " + typo + "; " + command[0] +
                                 " makes none (import, add, options and codepage make a new one)\n");
            EXPECT_FALSE(testing_support::FileExists(typo));
        }
        EXPECT_EQ(ReadFileBytes(backup), "Friends;12345678;Anna;\r\n");
        // Shown only, the messenger's profile is opened for reading: not made.
        std::vector<std::vector<std::string>> makers = {{"add", "ICQ", "5", "A"}, {"options", "IcqStyleBr=1"}};
        if (std::string(ending) == "typo.db")
            makers.insert(makers.end(), {{"options"}, {"codepage"}});
        for (const std::vector<std::string>& command : makers) {
            SCOPED_TRACE(std::string(ending) + ": " + command[0]);
            std::remove(typo.c_str());
            EXPECT_EQ(On(typo, command).exit, 0);
            EXPECT_TRUE(testing_support::FileExists(typo));
        }
    }
}

// An empty file is what a killed run of an earlier quorbel left when it made
// a new profile: a command that only reads it says how to make one, and one
// that writes makes the profile in its place.
TEST_F(UserFilesTest, AnEmptyMessengersProfileIsReadAsNoneAndWrittenAsANewOne)
{
    const std::string empty = WriteTemp("me.dat", "");
    const std::string clb = WriteTemp("in.clb", "Friends;12345678;Anna;\r\n");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"export", TempPath("out.clb")}, {"contacts"}, {"groups"}, {"options"}, {"codepage"}}) {
        SCOPED_TRACE(command[0]);
        Outcome o = On(empty, command);
        EXPECT_EQ(o.exit, 1);
        EXPECT_EQ(o.err, "quorbel: the profile " + empty + " is empty: it holds no profile yet; import or add makes "
                         "one there\n");
        EXPECT_EQ(ReadFileBytes(empty), "");
        EXPECT_FALSE(testing_support::FileExists(TempPath("out.clb")));
    }
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"import", clb}, {"add", "ICQ", "5", "A"}, {"options", "IcqStyleBr=1"}}) {
        SCOPED_TRACE(command[0]);
        const std::string again = WriteTemp("again.dat", "");
        Outcome o = On(again, command);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_GT(ReadFileBytes(again).size(), 0u);
        EXPECT_EQ(On(again, {"contacts"}).exit, 0);
    }
    // The plug-in's start stores nothing of its own: the file stays as it is.
    EXPECT_EQ(On(empty, {"start"}).exit, 0);
    EXPECT_EQ(ReadFileBytes(empty), "");
    EXPECT_EQ(On(empty, {"import", clb}).exit, 0);
    Outcome listed = On(empty, {"contacts"});
    EXPECT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.out.find("Anna"), std::string::npos) << listed.out;
    // A new profile that gets nothing leaves no empty file behind.
    const std::string unused = TempPath("unused.dat");
    EXPECT_EQ(On(unused, {"import", WriteTemp("nothing.clb", "")}).exit, 0);
    EXPECT_TRUE(!testing_support::FileExists(unused) || ReadFileBytes(unused).size() > 0);
}

struct stat StatOf(const std::string& path)
{
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

TEST_F(UserFilesTest, AMessengersProfileReachedThroughALinkIsChangedWhereItLives)
{
    std::filesystem::create_directories(TempPath("Miranda/Profile/me"));
    const std::string real = TempPath("Miranda/Profile/me/me.dat");
    ASSERT_EQ(On(real, {"add", "ICQ", "100", "Anna"}).exit, 0);
    const std::string link = TempPath("me.dat");
    std::filesystem::create_symlink(real, link);
    Outcome o = On(link, {"add", "ICQ", "200", "Boris"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_NE(On(real, {"contacts"}).out.find("200"), std::string::npos);
    // Nothing beside the link; beside the profile only the copy of it from
    // before that change, kept where it lives.
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(TempPath("Miranda/Profile/me")))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"me.dat", "me.dat.before-last-change"}));
    EXPECT_FALSE(testing_support::FileExists(TempPath("me.dat.before-last-change")));
}

// A change made as root keeps the profile its user's: owner, group, mode.
TEST_F(UserFilesTest, AChangedMessengersProfileKeepsItsOwnerAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the profile to another user and change it as root";
    const struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "there is no user nobody to own the profile";
    const std::string path = TempPath("me.dat");
    ASSERT_EQ(On(path, {"add", "ICQ", "100", "Anna"}).exit, 0);
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    Outcome o = On(path, {"add", "ICQ", "200", "Boris"});
    EXPECT_EQ(o.exit, 0) << o.err;
    struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Run as that user, the group root cannot be handed on: refused, kept.
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, 0), 0);
    ASSERT_EQ(chmod(TempPath("").c_str(), 0777), 0);
    std::filesystem::create_directories(TempPath("config"));
    ASSERT_EQ(chmod(TempPath("config").c_str(), 0777), 0);
    const std::string before = ReadFileBytes(path);
    if (!cli_tests::CanRun(nobody->pw_uid))
        GTEST_SKIP() << "the user nobody cannot run " << QUORBEL_PROGRAM;
    Child c = Spawn({"--profile", path, "add", "ICQ", "300", "Clara"}, {{"XDG_CONFIG_HOME", TempPath("config")}}, 0,
                    nobody->pw_uid);
    Outcome refused = Finish(c);
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("the new profile cannot be given the owner and group of the old one"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(ReadFileBytes(path) == before);
    EXPECT_EQ(StatOf(path).st_gid, 0u);
}

// What killed writes left beside the profile goes with the next run; what a
// running write holds stays.
TEST_F(UserFilesTest, TheNextRunRemovesWhatKilledRunsLeftBesideTheProfile)
{
    const std::string path = TempPath("me.dat");
    ASSERT_EQ(On(path, {"add", "ICQ", "100", "Anna"}).exit, 0);
    const std::string dead = WriteTemp(".me.dat.quorbel-Ab12Cd", ReadFileBytes(path));
    const std::string alive = WriteTemp(".me.dat.quorbel-Zz99Yy", ReadFileBytes(path));
    const std::string users = WriteTemp(".me.dat.quorbel-notes.txt", "the user's own");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open(alive.c_str(), O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "!", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    Outcome o = On(path, {"contacts"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_FALSE(testing_support::FileExists(dead));
    EXPECT_TRUE(testing_support::FileExists(alive));
    EXPECT_TRUE(testing_support::FileExists(users));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(On(path, {"add", "ICQ", "200", "Boris"}).exit, 0);
    EXPECT_FALSE(testing_support::FileExists(alive));
}

// A file named as the new copy a run writes beside a messenger's profile
// would be taken by the next run for a killed run's leftover, and removed:
// no export writes one, nor convert, nor the start-up export.
TEST_F(UserFilesTest, NoExportWritesWhereTheMessengersProfileKeepsItsTemporaryCopy)
{
    const std::string path = TempPath("me.dat");
    ASSERT_EQ(On(path, {"add", "ICQ", "100", "Anna"}).exit, 0);
    const std::string copy = TempPath(".me.dat.quorbel-Ab12Cd");
    const std::string clb = WriteTemp("in.clb", "Friends;200;Boris;\r\n");
    struct {
        std::vector<std::string> command;
        const char* says;
    } cases[] = {
        {{"export", copy}, "cannot export to "},
        {{"convert", clb, "--clb", copy}, "cannot write "},
        {{"options", "ExportPath=" + copy}, "ExportPath cannot be "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0]);
        Outcome o = On(path, c.command);
        EXPECT_EQ(o.exit, 2) << o.err;
        EXPECT_NE(o.err.find(c.says + copy + ": it is the profile's temporary copy (" + path + ")"), std::string::npos)
            << o.err;
        EXPECT_FALSE(testing_support::FileExists(copy));
    }
    // Another name beside it is the user's to write.
    EXPECT_EQ(On(path, {"export", TempPath(".me.dat.quorbel-notes.clb")}).exit, 0);
}

// A settings block whose reserved space reaches over the next record: a
// write into it would overwrite that record.
TEST_F(UserFilesTest, AProfileWhoseRecordsOverlapIsRefused)
{
    namespace dat = devhost::profile::dat;
    const std::string path = TempPath("me.dat");
    ASSERT_EQ(On(path, {"add", "ICQ", "100", "Anna"}).exit, 0);
    ASSERT_EQ(On(path, {"add", "ICQ", "200", "Boris"}).exit, 0);
    std::string bytes = ReadFileBytes(path);
    dat::Profile p;
    dat::Fault error;
    ASSERT_TRUE(dat::ReadProfile({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, &p, &error))
        << error.message;
    // The older contact's first block, and the nearest record after it.
    const dat::Block& block = p.contacts.back().blocks.at(0);
    uint32_t next = p.header.ofsFileEnd;
    for (const dat::Contact& c : p.contacts) {
        if (c.at > block.at)
            next = std::min(next, c.at);
        for (const dat::Block& b : c.blocks)
            if (b.at > block.at)
                next = std::min(next, b.at);
    }
    ASSERT_LT(next, p.header.ofsFileEnd);
    const uint32_t reaching = next - block.at - dat::SettingsFixedSize + 4;
    for (int i = 0; i < 4; ++i)
        bytes[block.at + 12 + i] = static_cast<char>((reaching >> (8 * i)) & 0xFF);
    testing_support::WriteFileBytes(path, bytes);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"add", "ICQ", "300", "Clara"}, {"contacts"}}) {
        SCOPED_TRACE(command[0]);
        Outcome o = On(path, command);
        EXPECT_EQ(o.exit, 1);
        EXPECT_NE(o.err.find("is damaged: the settings block at offset " + std::to_string(block.at) +
                             " reaches over the "),
                  std::string::npos)
            << o.err;
        EXPECT_TRUE(ReadFileBytes(path) == bytes);
    }
}

// The modules of the messenger's profile's global settings.
std::vector<std::string> GlobalModules(const std::string& bytes)
{
    namespace dat = devhost::profile::dat;
    dat::Profile p;
    dat::Fault error;
    std::vector<std::string> modules;
    if (!dat::ReadProfile({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, &p, &error))
        return {"unreadable: " + error.message};
    for (const dat::Block& b : p.user.blocks)
        modules.push_back(b.module);
    return modules;
}

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The messenger's save dialog would offer the Linux path an export stored,
// and every export rewrote the profile.
TEST_F(UserFilesTest, ListingsAndExportsLeaveAMessengersProfileAsItIs)
{
    const std::string path = TempPath("me.dat");
    ASSERT_EQ(On(path, {"add", "ICQ", "100", "Anna", "Friends"}).exit, 0);
    const std::string before = ReadFileBytes(path);
    EXPECT_FALSE(Has(GlobalModules(before), "K_Quorbel"));
    EXPECT_FALSE(Has(GlobalModules(before), "Uninstall"));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"export", TempPath("out.cdb")}, {"export", "--clb", "-"}, {"contacts"},
          {"groups"}, {"options"}}) {
        SCOPED_TRACE(command.back());
        Outcome o = On(path, command);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_TRUE(ReadFileBytes(path) == before);
    }
    EXPECT_EQ(ReadFileBytes(TempPath("out.cdb")), "Friends;100;Anna;2;0;0;ICQ;\r\n");

    // Read-only on disk: listed and exported all the same.
    std::optional<uid_t> user = OrdinaryUser(&whyNot_);
    if (!user)
        GTEST_SKIP() << whyNot_;
    if (*user != 0) {
        ASSERT_EQ(chown(path.c_str(), *user, *user), 0);
        ASSERT_EQ(chmod(TempPath("").c_str(), 0777), 0);
        std::filesystem::create_directories(TempPath("config"));
        ASSERT_EQ(chmod(TempPath("config").c_str(), 0777), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"export", TempPath("ro.clb")}, {"contacts"}}) {
        SCOPED_TRACE("read-only: " + command[0]);
        Child c = Spawn({"--profile", path, command[0], command.size() > 1 ? command[1] : "--json"},
                        {{"XDG_CONFIG_HOME", TempPath("config")}}, 0, *user);
        Outcome o = Finish(c);
        EXPECT_EQ(o.exit, 0) << o.err;
    }
    EXPECT_EQ(ReadFileBytes(TempPath("ro.clb")), "Friends;100;Anna;\r\n");
    EXPECT_TRUE(ReadFileBytes(path) == before);
}

TEST_F(UserFilesTest, OnAMessengersProfileOnlyTheOptionsCommandStoresThePluginsSettings)
{
    const std::string path = TempPath("me.dat");
    const std::string clb = WriteTemp("in.clb", "Friends;200;Boris;\r\n");
    ASSERT_EQ(On(path, {"add", "ICQ", "100", "Anna"}).exit, 0);
    ASSERT_EQ(On(path, {"import", clb}).exit, 0);
    std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(GlobalModules(bytes), std::vector<std::string>{"CListGroups"});
    EXPECT_EQ(bytes.find(clb), std::string::npos);
    EXPECT_NE(On(path, {"contacts"}).out.find("Boris"), std::string::npos);
    ASSERT_EQ(On(path, {"options", "IcqStyleBr=1"}).exit, 0);
    EXPECT_TRUE(Has(GlobalModules(ReadFileBytes(path)), "K_Quorbel"));
}

// On any profile: a path the command line made for standard input or output
// is nobody's file to remember.
TEST_F(UserFilesTest, ASpooledPathIsNeverRemembered)
{
    Ok({"add", "ICQ", "100", "Anna"});
    const std::string remembered =
        "SELECT count(*) FROM settings WHERE CAST(name AS TEXT) IN ('LastOpenPath', 'LastSavePath')";
    Ok({"export", "--clb", "-"});
    EXPECT_EQ(cli_tests::Query(Profile(), remembered), "0");
    Outcome o = Quorbel({"import", "-"});   // standard input is empty: nothing imported
    EXPECT_EQ(cli_tests::Query(Profile(), remembered), "0") << o.err;
    Ok({"export", TempPath("kept.clb")});
    EXPECT_EQ(cli_tests::Query(Profile(), remembered), "1");
}

std::string HistoryProfile()
{
    return std::string(QUORBEL_SOURCE_DIR) + "/../shared/messenger-profiles/history-1251.dat";
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A windows-1251 profile listed before its code page is set, then after.
TEST_F(UserFilesTest, AMessengersProfileWarnsOnceOfTheNamesItShowsAndSaysHowToSetItsCodePage)
{
    if (!testing_support::FileExists(HistoryProfile()))
        GTEST_SKIP() << "the messenger's profiles are not at " << HistoryProfile();
    const std::string path = WriteTemp("me.dat", ReadFileBytes(HistoryProfile()));
    Outcome before = On(path, {"contacts"});
    EXPECT_EQ(before.exit, 0) << before.err;
    EXPECT_EQ(Count(before.err, "quorbel: "), 2u) << before.err;
    EXPECT_NE(before.err.find("names and groups are UTF-8 texts that windows-1252 cannot hold"), std::string::npos)
        << before.err;
    EXPECT_NE(before.err.find("quorbel --profile " + path + " codepage 1251"), std::string::npos) << before.err;
    EXPECT_EQ(before.err.find("QTest"), std::string::npos) << before.err;
    EXPECT_NE(before.out.find("Texts read in code page 1252 (windows-1252)."), std::string::npos) << before.out;

    Outcome set = On(path, {"codepage", "1251"});
    ASSERT_EQ(set.exit, 0);
    EXPECT_EQ(set.err, "") << "the code page command shows no names";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"contacts"}, {"groups"}, {"export", TempPath("out.cdb")}}) {
        SCOPED_TRACE(command[0]);
        Outcome o = On(path, command);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(o.err.find("warning"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("codepage"), std::string::npos) << o.err;
    }
    Outcome after = On(path, {"contacts"});
    EXPECT_NE(after.out.find("Texts read in code page 1251 (windows-1251)."), std::string::npos) << after.out;
    // A contact with its protocol's nickname alone is listed by the name the export writes.
    EXPECT_NE(after.out.find("100017             Oscar_nick    Friends\\School"), std::string::npos) << after.out;
    EXPECT_NE(ReadFileBytes(TempPath("out.cdb")).find(";100017;Oscar_nick;"), std::string::npos);
}

// An ExportPath set in the messenger on Windows would name a file of that
// very name in the current folder.
TEST_F(UserFilesTest, AStartUpRunRefusesAWindowsPath)
{
    Ok({"add", "ICQ", "100", "Anna"});
    Ok({"options", "StartupExport=1", "ExportPath=/placeholder.clb"});
    for (const char* windows : {"C:\\q\\out.clb", "D:/backup/out.clb", "backup\\out.clb"}) {
        SCOPED_TRACE(windows);
        cli_tests::Query(Profile(), std::string("UPDATE settings SET text = CAST('") + windows +
                                        "' AS BLOB) WHERE CAST(name AS TEXT) = 'ExportPath'");
        Outcome o = Quorbel({"start"});
        EXPECT_EQ(o.exit, 1);
        EXPECT_NE(o.err.find(std::string("the start-up export does not run: ExportPath \"") + windows +
                             "\" is a Windows path"),
                  std::string::npos)
            << o.err;
        EXPECT_FALSE(testing_support::FileExists(windows));
    }
}

}  // namespace
