// The messenger's profile while a run writes it: another program that opens
// it at any step of the write finds everything it writes there afterwards,
// and a program that holds it or cuts it short is never written over.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "devhost/core/host.h"
#include "devhost/profile/dat_format.h"
#include "devhost/profile/dat_store.h"
#include "devhost/profile/profile_store.h"
#include "tests/support/dat_profiles.h"
#include "tests/support/file_holder.h"
#include "tests/support/fixture.h"

namespace {

namespace profile = devhost::profile;
using profile::Access;
using profile::DatStore;
using profile::OpenProfileStore;
using profile::OpenStatus;
using profile::WriteStep;
using testing_support::Hold;
using testing_support::Holder;
using testing_support::Opener;
using testing_support::Parse;
using testing_support::ReadFileBytes;

constexpr char Marker[] = "written by the program that opened it";

class WriteRaceTest : public HostTest {
protected:
    void TearDown() override
    {
        DatStore::SetWriteStepHook(nullptr);
        HostTest::TearDown();
    }

    // A profile of one contact, made by the store.
    std::string MakeProfile(const std::string& name)
    {
        const std::string path = TempPath(name);
        unlink(path.c_str());
        auto made = OpenToWrite(path, 1000);
        if (made != nullptr) {
            EXPECT_TRUE(made->Close()) << made->Failure();
        }
        host().SetPersistence(nullptr);
        return path;
    }

    size_t ContactsIn(const std::string& bytes) { return Parse(bytes).contacts.size(); }

    // The store of the profile at path, loaded into the host and a contact
    // added, so that its next write changes the file; null, with the
    // failure said, when it cannot be opened or read.
    std::unique_ptr<profile::ProfileStore> OpenToWrite(const std::string& path, int busyMs = 100)
    {
        OpenStatus status;
        std::string error;
        auto store = OpenProfileStore(path, busyMs, 1252, &status, &error);
        EXPECT_NE(store, nullptr) << error;
        if (store == nullptr)
            return store;
        host().Reset();
        if (!store->LoadInto(host(), &error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        host().AddContact();
        return store;
    }
};

// At each step a program opens the profile and appends to it: before the
// new file is in place the run gives up and the old file, with what the
// program wrote, stays; once it is in place the program wrote into it.
TEST_F(WriteRaceTest, AProgramThatOpensTheProfileAtAnyStepOfAWriteKeepsWhatItWrites)
{
    const struct {
        WriteStep step;
        const char* name;
        bool written;   // whether the run's new profile is the one the program opened
    } steps[] = {
        {WriteStep::BeforeCopy, "before the copy", false},
        {WriteStep::DuringCopy, "during the copy", false},
        {WriteStep::AfterFlush, "after the flush", false},
        {WriteStep::BeforeRename, "just before the rename", false},
        {WriteStep::AfterRename, "just after the rename", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const std::string path = MakeProfile("me.dat");
        const std::string before = ReadFileBytes(path);
        auto store = OpenToWrite(path, 1000);
        ASSERT_NE(store, nullptr);
        std::unique_ptr<Opener> opener;
        bool seen = false;
        DatStore::SetWriteStepHook([&](WriteStep step) {
            if (step != s.step || opener != nullptr)
                return;
            opener = std::make_unique<Opener>(path, Marker);
            seen = opener->DoneOrWaiting(5);
        });
        const bool stored = store->Close();
        DatStore::SetWriteStepHook(nullptr);
        host().SetPersistence(nullptr);
        ASSERT_NE(opener, nullptr) << "the write never came to the step";
        EXPECT_TRUE(seen) << "the opener neither finished nor waited for the lease";
        EXPECT_TRUE(opener->Finished(10)) << "the opener could not write";
        const std::string after = ReadFileBytes(path);
        ASSERT_GE(after.size(), sizeof Marker - 1);
        EXPECT_EQ(after.substr(after.size() - (sizeof Marker - 1)), Marker);
        const std::string profile = after.substr(0, after.size() - (sizeof Marker - 1));
        EXPECT_EQ(stored, s.written) << store->Failure();
        if (s.written) {
            EXPECT_EQ(ContactsIn(profile), 2u);
        } else {
            EXPECT_EQ(profile, before);
            EXPECT_EQ(store->Failure(), "the profile " + path + " was cut short or changed by another program while "
                                        "this run read it; nothing of this run was stored, the profile holds what "
                                        "that program left");
        }
        for (const auto& e : std::filesystem::directory_iterator(path.substr(0, path.rfind('/'))))
            EXPECT_EQ(e.path().filename().string().rfind(".me.dat.quorbel-", 0), std::string::npos)
                << "left beside it: " << e.path();
    }
}

// A program that only looks at the profile for a moment (another run of
// quorbel waiting its turn) does not make the write fail: it is let go,
// and the write is made again from the file as it was.
TEST_F(WriteRaceTest, AProgramThatOnlyReadsTheProfileDuringAWriteIsWaitedFor)
{
    for (WriteStep step : {WriteStep::BeforeCopy, WriteStep::BeforeRename}) {
        const std::string path = MakeProfile("me.dat");
        auto store = OpenToWrite(path, 2000);
        ASSERT_NE(store, nullptr);
        std::unique_ptr<Opener> opener;
        DatStore::SetWriteStepHook([&](WriteStep now) {
            if (now == step && opener == nullptr) {
                opener = std::make_unique<Opener>(path, "");
                opener->DoneOrWaiting(5);
            }
        });
        EXPECT_TRUE(store->Close()) << store->Failure();
        DatStore::SetWriteStepHook(nullptr);
        host().SetPersistence(nullptr);
        ASSERT_NE(opener, nullptr);
        EXPECT_TRUE(opener->Finished(10));
        EXPECT_EQ(ContactsIn(ReadFileBytes(path)), 2u);
    }
}

// A holder the search of the processes cannot name (here one that runs
// this very program, which the search passes over as another run of
// quorbel) is still seen: the kernel's lease tells of it.
TEST_F(WriteRaceTest, AHolderTheProcessSearchCannotNameStillStopsTheWrite)
{
    const std::string path = MakeProfile("me.dat");
    const std::string before = ReadFileBytes(path);
    for (Hold how : {Hold::Open, Hold::MappedOnly}) {
        Holder holder(path, "unnamed", how);
        ASSERT_TRUE(holder.Ready());
        OpenStatus status;
        std::string error;
        EXPECT_EQ(OpenProfileStore(path, 100, 1252, &status, &error), nullptr);
        EXPECT_EQ(status, OpenStatus::InUse);
        EXPECT_EQ(error, "the profile " + path + " is open in another program, one whose open files this run cannot "
                                                 "read; close it first");
        EXPECT_EQ(ReadFileBytes(path), before);
    }
    // Opened once it was free, and held by such a program before the write.
    auto store = OpenToWrite(path);
    ASSERT_NE(store, nullptr);
    Holder holder(path, "unnamed", Hold::Open);
    ASSERT_TRUE(holder.Ready());
    EXPECT_FALSE(store->Close());
    host().SetPersistence(nullptr);
    EXPECT_EQ(store->Failure(), "the profile " + path + " is open in another program, one whose open files this run "
                                "cannot read; close it first; nothing of this run was stored, the profile holds what "
                                "it held before");
    EXPECT_EQ(ReadFileBytes(path), before);
}

// Run by another user than the profile's owner, the lease cannot be taken
// and the search cannot see the other users' programs: the write is refused
// with the reason, naming no kernel thread and listing no programs.
TEST_F(WriteRaceTest, AWriteByAnotherUserWhoCannotSeeEveryProgramIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the store as another user";
    const struct {
        const char* name;
        uid_t owner;
        bool sandboxed;     // run in a process namespace of its own
        std::string says;   // after "cannot tell whether the profile P is open in another program: "
    } cases[] = {
        // Every program it cannot see is the owner's: they are named, a few.
        {"root's profile", 0, false, "the open files of "},
        {"another user's profile", 65533, false, "this run cannot take the file's lease ("},
        {"in a sandbox", 65533, true, "this run cannot take the file's lease ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeProfile("me.dat");
        const std::string before = ReadFileBytes(path);
        ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
        chmod(path.c_str(), 0666);
        const std::string folder = path.substr(0, path.rfind('/'));
        chmod(folder.c_str(), 0777);
        int answer[2];
        ASSERT_EQ(pipe(answer), 0);
        pid_t child = fork();
        if (child == 0) {
            close(answer[0]);
            // The new namespace's first process is the one forked next.
            if (c.sandboxed) {
                if (unshare(CLONE_NEWPID) != 0)
                    _exit(3);
                pid_t inside = fork();
                if (inside != 0) {
                    int status = 0;
                    waitpid(inside, &status, 0);
                    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
                }
            }
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            OpenStatus status;
            std::string error;
            auto store = OpenProfileStore(path, 100, 1252, &status, &error);
            std::string said = store == nullptr ? std::to_string(static_cast<int>(status)) + "|" + error : "opened";
            _exit(write(answer[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
        }
        close(answer[1]);
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<size_t>(n));
        close(answer[0]);
        int exit = 0;
        waitpid(child, &exit, 0);
        ASSERT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << said;
        const std::string start = std::to_string(static_cast<int>(OpenStatus::InUse)) +
                                  "|cannot tell whether the profile " + path + " is open in another program: " + c.says;
        EXPECT_EQ(said.substr(0, start.size()), start) << said;
        EXPECT_NE(said.find(c.sandboxed ? std::string("it runs in a sandbox that shows it only the sandbox's programs; "
                                                      "run quorbel outside it")
                                        : "run quorbel as " + std::string(c.owner == 0 ? "root" : "with the id 65533")),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("kthreadd"), std::string::npos) << said;
        size_t named = 0;
        for (size_t at = said.find("(process "); at != std::string::npos; at = said.find("(process ", at + 1))
            ++named;
        EXPECT_LE(named, 3u) << said;
        EXPECT_EQ(ReadFileBytes(path), before);
        chown(path.c_str(), 0, 0);
    }
}

// Another program cuts the profile short in place (a copy over it) while a
// run reads it: a refusal, never a crash, and the file as that program left it.
TEST_F(WriteRaceTest, AProfileCutShortWhileItIsReadIsRefused)
{
    const std::string original = ReadFileBytes(testing_support::MessengerProfile("history-1251.dat"));
    if (original.empty())
        GTEST_SKIP() << "the messenger's profiles are not there";
    for (Access access : {Access::ReadOnly, Access::ReadWrite}) {
        const std::string path = WriteTemp("me.dat", original);
        OpenStatus status;
        std::string error;
        auto store = OpenProfileStore(path, 100, 1251, &status, &error, access);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_EQ(truncate(path.c_str(), 4096), 0);
        host().Reset();
        EXPECT_FALSE(store->LoadInto(host(), &error));
        EXPECT_EQ(error, "the profile " + path + " was cut short or changed by another program while this run read "
                                                 "it; nothing of this run was stored, the profile holds what that "
                                                 "program left");
        store->Close();
        host().SetPersistence(nullptr);
        EXPECT_EQ(ReadFileBytes(path), original.substr(0, 4096));
    }
}

// A profile changed by another program between the run's read and its
// write is not written over.
TEST_F(WriteRaceTest, AProfileChangedBeforeTheWriteIsNotWrittenOver)
{
    const std::string path = MakeProfile("me.dat");
    auto store = OpenToWrite(path);
    ASSERT_NE(store, nullptr);
    {
        Opener other(path, Marker);
        ASSERT_TRUE(other.Finished(10));
    }
    const std::string changed = ReadFileBytes(path);
    EXPECT_FALSE(store->Close());
    host().SetPersistence(nullptr);
    EXPECT_EQ(ReadFileBytes(path), changed);
}

// What a program writes into the new profile once it is in place is not
// overwritten by the run's next write; nor is a file another program puts at
// the profile's path.
TEST_F(WriteRaceTest, AWriteAfterTheNewProfileIsInPlaceIsKept)
{
    const std::string path = MakeProfile("me.dat");
    auto store = OpenToWrite(path);
    ASSERT_NE(store, nullptr);
    DatStore::SetWriteStepHook([&](WriteStep step) {
        if (step == WriteStep::AfterRename) {
            Opener other(path, Marker);
            EXPECT_TRUE(other.Finished(10));
        }
    });
    store->SafetyMode(1);
    DatStore::SetWriteStepHook(nullptr);
    EXPECT_FALSE(store->Failed()) << store->Failure();
    const std::string written = ReadFileBytes(path);
    host().AddContact();
    EXPECT_FALSE(store->Close());
    host().SetPersistence(nullptr);
    EXPECT_EQ(ReadFileBytes(path), written);
    EXPECT_EQ(written.substr(written.size() - (sizeof Marker - 1)), Marker);

    store = OpenToWrite(path);
    ASSERT_NE(store, nullptr);
    testing_support::WriteFileBytes(path + ".backup", "a backup put back");
    ASSERT_EQ(rename((path + ".backup").c_str(), path.c_str()), 0);
    EXPECT_FALSE(store->Close());
    host().SetPersistence(nullptr);
    EXPECT_EQ(ReadFileBytes(path), "a backup put back");
}

// Whoever an access list or an extended attribute let in can open the new
// profile as they could the old one.
TEST_F(WriteRaceTest, TheNewProfileKeepsTheAccessListAndExtendedAttributes)
{
    const std::string path = MakeProfile("me.dat");
    chmod(path.c_str(), 0640);
    // user::rw- user:65534:rw- group::r-- mask::rw- other::---, as the
    // system keeps an access list.
    auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string e;
        for (int i = 0; i < 2; ++i)
            e.push_back(static_cast<char>((tag >> (8 * i)) & 0xFF));
        for (int i = 0; i < 2; ++i)
            e.push_back(static_cast<char>((perm >> (8 * i)) & 0xFF));
        for (int i = 0; i < 4; ++i)
            e.push_back(static_cast<char>((id >> (8 * i)) & 0xFF));
        return e;
    };
    const uint32_t none = 0xFFFFFFFFu;
    const std::string acl = std::string("\x02\0\0\0", 4) + entry(0x01, 6, none) + entry(0x02, 6, 65534) +
                            entry(0x04, 4, none) + entry(0x10, 6, none) + entry(0x20, 0, none);
    if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        setxattr(path.c_str(), "user.origin", "phone", 5, 0) != 0)
        GTEST_SKIP() << "the test's file system keeps no access lists or user attributes here (" << strerror(errno)
                     << ")";
    struct stat old;
    stat(path.c_str(), &old);
    auto store = OpenToWrite(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->Close()) << store->Failure();
    host().SetPersistence(nullptr);
    struct stat now;
    stat(path.c_str(), &now);
    EXPECT_NE(now.st_ino, old.st_ino) << "the profile was not replaced";
    EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
    char value[256];
    ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(value, static_cast<size_t>(n)), acl);
    n = getxattr(path.c_str(), "user.origin", value, sizeof value);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(value, static_cast<size_t>(n)), "phone");
}

// A new profile appears only whole: while it is written nothing is at its
// path, and a file another program made there meanwhile is not replaced.
TEST_F(WriteRaceTest, ANewProfileAppearsOnlyWhole)
{
    const std::string path = TempPath("new.dat");
    unlink(path.c_str());
    OpenStatus status;
    std::string error;
    auto store = OpenProfileStore(path, 100, 1252, &status, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(status, OpenStatus::Created);
    EXPECT_FALSE(testing_support::FileExists(path));
    host().Reset();
    ASSERT_TRUE(store->LoadInto(host(), &error)) << error;
    host().AddContact();
    bool absentWhileWritten = false;
    DatStore::SetWriteStepHook([&](WriteStep step) {
        if (step == WriteStep::BeforeRename) {
            absentWhileWritten = !testing_support::FileExists(path);
            testing_support::WriteFileBytes(path, "made meanwhile");
        }
    });
    EXPECT_FALSE(store->Close());
    DatStore::SetWriteStepHook(nullptr);
    host().SetPersistence(nullptr);
    EXPECT_TRUE(absentWhileWritten);
    EXPECT_EQ(ReadFileBytes(path), "made meanwhile");
    EXPECT_NE(store->Failure().find("another program made the profile meanwhile"), std::string::npos)
        << store->Failure();
}

}  // namespace
