// A profile that another program has open is never written: the messenger
// writes its profile in place, and whatever it wrote into a file replaced
// under it would be lost. Commands that only read go on and say so.
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "devhost/profile/profile_store.h"
#include "tests/support/cli_run.h"

namespace {

using cli_tests::Spawn;
using testing_support::Child;
using testing_support::Finish;
using testing_support::Outcome;
using testing_support::ReadFileBytes;

// Open: the test's own process under another name; MappedOnly: the same,
// with the file only mapped, as the messenger's driver maps its profile;
// OtherProgram: another program (a copy of sleep under that name), for a
// test whose own process holds the store.
enum class Hold { Open, MappedOnly, OtherProgram };

// Gives the short name the kernel keeps for a process, which is the name the tests expect in the
// refusals. The kernel ends the file with a newline, so the last byte is cut. For a process that
// is gone the read yields an empty string, which is returned as it is, because size() - 1 would
// wrap around on it.
std::string CommOf(pid_t pid)
{
    std::string comm = ReadFileBytes("/proc/" + std::to_string(pid) + "/comm");
    return comm.empty() ? comm : comm.substr(0, comm.size() - 1);
}

// A program of that name that has path open until it is killed.
class Holder {
public:
    // Forks a child that holds path in the way asked for, and returns once the child has reported
    // or the wait has run out. Apart from a failed pipe, a failure shows only as Ready() being
    // false, so a test must check that before it relies on the holder.
    Holder(const std::string& path, const char* name, Hold how)
    {
        std::string program;
        if (how == Hold::OtherProgram) {
            // After an exec the kernel takes the process name from the file that was executed, so
            // the copy itself has to bear the wanted name.
            std::string folder = testing::TempDir() + "/holder-programs";
            std::filesystem::create_directories(folder);
            program = folder + "/" + name;
            std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
        }
        // The child sends one byte when the file is held. If it exits early the pipe just closes,
        // and the parent reads end of file instead of the byte.
        int ready[2];
        if (pipe(ready) != 0)
            abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child runs the same executable as the test, so its name has to be set by hand.
            // The kernel keeps at most 15 characters; "miranda32.exe", with 13, fits.
            prctl(PR_SET_NAME, name);
            int fd = open(path.c_str(), O_RDWR);
            if (fd < 0)
                _exit(1);
            if (how == Hold::MappedOnly) {
                struct stat st;
                fstat(fd, &st);
                // A mapping outlives the descriptor it was made from. After the close below, the
                // file is found among the child's maps but no longer among its open descriptors.
                // An empty file cannot be mapped, so the profile must already have content.
                if (mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED)
                    _exit(1);
                close(fd);
            }
            if (how == Hold::OtherProgram) {
                // Closed before the exec, so that the parent's read ends at once with no byte. For
                // this kind the parent learns of readiness from the polling loop instead.
                close(ready[1]);
                // Puts the profile at descriptor 0, a fixed place that survives the exec and that
                // the parent can look up under /proc.
                dup2(fd, 0);
                execl(program.c_str(), name, "1000", static_cast<char*>(nullptr));
                _exit(1);
            }
            // Sent only after the open or the mapping has succeeded, so a test cannot go on before
            // the file is really held.
            if (write(ready[1], "!", 1) != 1)
                _exit(1);
            // The child must never return from here, or it would run the rest of the test a second
            // time. It stays until the destructor kills it.
            for (;;)
                pause();
        }
        // The parent's own write end has to go first. While it is open, a child that died early
        // would not bring end of file, and the read below would block for good.
        close(ready[1]);
        char c = 0;
        ready_ = read(ready[0], &c, 1) == 1;
        close(ready[0]);
        // The other program is there once its exec is done: it has its name,
        // and its open files can be looked at (not while it is in the exec).
        struct stat file;
        stat(path.c_str(), &file);
        const std::string fd0 = "/proc/" + std::to_string(pid_) + "/fd/0";
        // Waits at most 500 times 10 ms, about five seconds. The name alone proves little, since
        // the child set it before the exec, so descriptor 0 must also lead to the profile's inode.
        for (int i = 0; how == Hold::OtherProgram && i < 500 && !ready_; ++i) {
            struct stat held;
            ready_ = CommOf(pid_) == name && stat(fd0.c_str(), &held) == 0 && held.st_ino == file.st_ino;
            if (!ready_)
                usleep(10000);
        }
        // Name and descriptor can both match just before the exec itself, so the child gets
        // another 20 ms to get through it.
        if (how == Hold::OtherProgram)
            usleep(20000);
    }
    // The wait matters as much as the kill: once the child has been reaped its descriptors and
    // mappings are gone, so a command run after the holder's scope finds the profile free.
    ~Holder()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Only file reaches the program, as the profile's name; name is used for the suffix of the test's
// name.
struct StoreCase {
    const char* name;
    const char* file;
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for the parameter,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.file;
}

class OpenProfileTest : public HostTest, public ::testing::WithParamInterface<StoreCase> {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        mkdir(TempPath("config").c_str(), 0755);
        config_ = {{"XDG_CONFIG_HOME", TempPath("config")}};
        profile_ = TempPath(GetParam().file);
        clb_ = WriteTemp("in.clb", "Friends;555001;Nina;\r\n");
        // Creates the profile through the program itself. The holders open it without O_CREAT and
        // may map it, so it has to exist and be non-empty by then.
        ASSERT_EQ(Run({"add", "ICQ", "555000", "Anna", "Friends"}).exit, 0);
    }

    // Runs the program on this test's profile and waits for its end. The option is put in front of
    // the command, so callers pass only the command and its arguments.
    Outcome Run(std::vector<std::string> args, uid_t asUser = 0)
    {
        args.insert(args.begin(), {"--profile", profile_});
        Child c = Spawn(args, config_, 0, asUser);
        return Finish(c);
    }

    testing_support::Env config_;
    std::string profile_, clb_;
};

// Gives 0 when the file is missing, so a vanished profile also differs from the inode noted
// earlier. The comparison catches a file replaced by another with the same bytes, which comparing
// contents would miss.
ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_P(OpenProfileTest, AWriteIsRefusedAndAReadGoesOnWhileAnotherProgramHasTheProfile)
{
    for (Hold how : {Hold::Open, Hold::MappedOnly}) {
        SCOPED_TRACE(how == Hold::Open ? "held open" : "only mapped");
        const std::string before = ReadFileBytes(profile_);
        const ino_t inode = InodeOf(profile_);
        // Lives for one round of the loop, so each way of holding is tested alone and the import
        // after the loop meets no holder.
        Holder holder(profile_, "miranda32.exe", how);
        ASSERT_TRUE(holder.Ready());
        const std::string refusal = "quorbel: the profile " + profile_ + " is open in miranda32.exe (process " +
                                    std::to_string(holder.Pid()) + "); close it there first\n";
        // The first command is spelled out as a vector because the loop takes its element type
        // from it; bare braces give nothing to deduce from.
        for (const std::vector<std::string>& write :
             {std::vector<std::string>{"import", clb_}, {"add", "ICQ", "555002", "Olga"}, {"options", "IcqStyleBr=1"}}) {
            SCOPED_TRACE(write[0]);
            Outcome o = Run(write);
            EXPECT_EQ(o.exit, 1) << o.out << o.err;
            EXPECT_EQ(o.err, refusal);
            EXPECT_TRUE(ReadFileBytes(profile_) == before);
            EXPECT_EQ(InodeOf(profile_), inode);
        }
        Outcome listed = Run({"contacts"});
        EXPECT_EQ(listed.exit, 0) << listed.err;
        EXPECT_NE(listed.out.find("555000"), std::string::npos) << listed.out;
        EXPECT_EQ(listed.err, "quorbel: warning: the profile " + profile_ + " is open in miranda32.exe (process " +
                                  std::to_string(holder.Pid()) + "), which may hold newer data than the file shows\n");
        EXPECT_TRUE(ReadFileBytes(profile_) == before);
    }
    // Closed there, the same import goes through.
    Outcome o = Run({"import", clb_});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(Run({"contacts"}).out.find("555001"), std::string::npos);
}

TEST_P(OpenProfileTest, WineServerIsNamedOnlyWhenNoProgramOfItsOwnHoldsTheProfile)
{
    Holder server(profile_, "wineserver32", Hold::Open);
    ASSERT_TRUE(server.Ready());
    Outcome alone = Run({"add", "ICQ", "555002", "Olga"});
    EXPECT_EQ(alone.exit, 1);
    EXPECT_EQ(alone.err, "quorbel: the profile " + profile_ + " is open in wineserver32 (process " +
                             std::to_string(server.Pid()) + "); close it there first\n");
    // The server's holder stays alive to the end of the test, so its absence from the second
    // message is the program's choice and not a holder that has gone.
    Holder messenger(profile_, "miranda32.exe", Hold::MappedOnly);
    Holder other(profile_, "sqlite3", Hold::Open);
    ASSERT_TRUE(messenger.Ready() && other.Ready());
    Outcome both = Run({"add", "ICQ", "555002", "Olga"});
    EXPECT_EQ(both.exit, 1);
    EXPECT_EQ(both.err, "quorbel: the profile " + profile_ + " is open in miranda32.exe (process " +
                            std::to_string(messenger.Pid()) + ") and in sqlite3 (process " +
                            std::to_string(other.Pid()) + "); close it there first\n");
}

// Run as another user, the program cannot see into the processes of the
// profile's owner: it says so rather than take the profile for free.
TEST_P(OpenProfileTest, ProcessesOfTheOwnerThatCannotBeSeenIntoAreSaidSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the program as another user than the profile's owner";
    const struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "there is no user nobody to run the program as";
    // The profile stays root's, and nobody may write it and its folder.
    ASSERT_EQ(chmod(profile_.c_str(), 0666), 0);
    // With profile and folder writable for nobody, the refusal cannot come from missing file
    // permissions, only from the processes that cannot be looked into.
    ASSERT_EQ(chmod(TempPath("").c_str(), 0777), 0);
    ASSERT_EQ(chmod(TempPath("config").c_str(), 0777), 0);
    const std::string before = ReadFileBytes(profile_);
    if (!cli_tests::CanRun(nobody->pw_uid))
        GTEST_SKIP() << "the user nobody cannot run " << QUORBEL_PROGRAM;
    Holder holder(profile_, "miranda32.exe", Hold::Open);
    ASSERT_TRUE(holder.Ready());
    Outcome o = Run({"add", "ICQ", "555002", "Olga"}, nobody->pw_uid);
    EXPECT_EQ(o.exit, 1) << o.err;
    EXPECT_NE(o.err.find("cannot tell whether the profile " + profile_ + " is open in another program"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("programs of its owner root, cannot be read"), std::string::npos) << o.err;
    EXPECT_TRUE(ReadFileBytes(profile_) == before);
    Outcome listed = Run({"contacts"}, nobody->pw_uid);
    EXPECT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.err.find("one of them may hold newer data than the file shows"), std::string::npos)
        << listed.err;
}

// A program that opens the messenger's profile while a run is under way: the
// run's changes are not put in its place.
TEST(OpenProfileStoreTest, AMessengersProfileOpenedElsewhereDuringARunIsNotReplaced)
{
    std::string folder = testing::TempDir() + "/open-during-run";
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/me.dat";
    // A profile left by an earlier run would bring its own contacts, so the test starts without
    // one.
    unlink(path.c_str());
    devhost::Host& host = devhost::Host::Get();
    devhost::profile::OpenStatus status;
    std::string error;
    {
        // The first store lives in a block of its own: it writes one contact, closes and is
        // destroyed before the profile is opened again.
        auto made = devhost::profile::OpenProfileStore(path, 1000, 1252, &status, &error);
        ASSERT_NE(made, nullptr) << error;
        host.Reset();
        ASSERT_TRUE(made->LoadInto(host, &error)) << error;
        host.AddContact();
        ASSERT_TRUE(made->Close()) << made->Failure();
    }
    const std::string before = ReadFileBytes(path);
    auto store = devhost::profile::OpenProfileStore(path, 1000, 1252, &status, &error);
    ASSERT_NE(store, nullptr) << error;
    host.Reset();
    ASSERT_TRUE(store->LoadInto(host, &error)) << error;
    // Started after the store was opened and loaded, so only a check made at Close can notice it.
    Holder holder(path, "miranda32.exe", Hold::OtherProgram);
    ASSERT_TRUE(holder.Ready());
    // Gives Close a change to store, without which an unchanged file would prove nothing.
    host.AddContact();
    EXPECT_FALSE(store->Close());
    EXPECT_EQ(store->Failure(), "the profile " + path + " is open in miranda32.exe (process " +
                                    std::to_string(holder.Pid()) +
                                    "); close it there first; nothing of this run was stored, the profile holds "
                                    "what it held before");
    // The host outlives this test, so it is detached from persistence before the store is
    // destroyed.
    host.SetPersistence(nullptr);
    EXPECT_TRUE(ReadFileBytes(path) == before);
}

INSTANTIATE_TEST_SUITE_P(BothStores, OpenProfileTest,
                         ::testing::Values(StoreCase{"SQLite", "profile.db"}, StoreCase{"Messenger", "me.dat"}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

}  // namespace
