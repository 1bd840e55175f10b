// What both profile stores promise, run against each: the SQLite profile and
// the messenger's own .dat file, both opened through the one open function.
#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "devhost/profile/profile_store.h"
#include "host/names.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "tests/support/profile_runs.h"

using devhost::Host;
using devhost::Value;
using devhost::profile::Access;
using devhost::profile::OpenProfileStore;
using devhost::profile::OpenStatus;
using devhost::profile::ProfileStore;
using testing_support::ReadFileBytes;

namespace {

// Everything the host holds, contacts in their order: a messenger profile's
// handles are the contacts' places in the file, which a new contact gets
// only once it is stored, so none is shown.
std::string Dump(const Host& host)
{
    return testing_support::DumpHost(host, false);
}

// Each test runs once per file ending. OpenInto loads the profile into the shared host, the test
// changes that host, and a later OpenInto on the same path shows what reached the file.
class ProfileStoresTest : public HostTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Path() const { return TempPath(std::string("profile") + GetParam()); }

    std::unique_ptr<ProfileStore> OpenInto(OpenStatus expected = OpenStatus::Opened,
                                           Access access = Access::ReadWrite)
    {
        OpenStatus status;
        std::string error;
        auto store = OpenProfileStore(Path(), 1000, 1252, &status, &error, access);
        EXPECT_EQ(status, expected) << error;
        // Callers use the returned store at once, so a failed open has to leave the test. ASSERT
        // macros work only in functions that return void, hence the exception.
        if (store == nullptr)
            throw std::runtime_error("the profile did not open: " + error);
        // Emptied before loading, so that what the host holds afterwards came from the file and
        // not from the previous run.
        host().Reset();
        std::string loadError;
        EXPECT_TRUE(store->LoadInto(host(), &loadError)) << loadError;
        return store;
    }

    void SafetyMode(int on) { testing_support::SetSafetyMode(host(), on); }

    void RunAndKill(const std::function<void()>& body) { testing_support::RunAndKill(body); }

    // A small profile: two contacts and a group, stored.
    std::string MakeProfile()
    {
        // Expecting Created also checks that no profile was at this path before.
        auto store = OpenInto(OpenStatus::Created);
        testing_support::AddSmallProfile(host());
        EXPECT_TRUE(store->Close()) << store->Failure();
        // Taken from the host, which keeps its contents after the store is closed. It is what a
        // later load has to reproduce.
        return Dump(host());
    }
};

TEST_P(ProfileStoresTest, KeepsContactsInTheirOrderAndEveryValueTypeAcrossRuns)
{
    auto store = OpenInto(OpenStatus::Created);
    HANDLE first = host().AddContact();
    HANDLE second = host().AddContact();
    HANDLE third = host().AddContact();
    // 200 and 40072 lie beyond a signed byte (127) and a signed word (32767), so a store that read
    // them back as signed would change them.
    host().SetByte(first, "CList", "Hidden", 200);
    host().SetWord(first, "ICQ", "ApparentMode", 40072);
    host().SetDword(first, "ICQ", "UIN", 4294967295u);
    host().SetText(first, "CList", "MyHandle", std::string("Zo\xeb; \"x\" 'y'\x01\xff", 13));
    host().SetText(second, "CList", "Group", "");
    host().SetText(third, "Protocol", "p", "JABBER");
    host().SetText(second, "CList", "Group", "A\\B");   // rewritten: the last value counts
    host().SetText(third, "CList", "MyHandle", std::string(300, 'n'));   // more than a block's first reserve
    host().SetByte(third, "CList", "Hidden", 1);
    host().SetDword(first, "ICQ", "UIN", 7);             // the same size: rewritten in place
    host().AddGroup("Friends");
    host().AddGroup("Friends\\Work");
    // A null contact addresses the settings that belong to no contact, so the profile has to keep
    // those as well.
    host().SetByte(nullptr, ModuleName, ExportMenuSetting, 0);
    std::string before = Dump(host());
    ASSERT_TRUE(store->Close()) << store->Failure();

    store = OpenInto();
    EXPECT_EQ(Dump(host()), before);
    EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Friends", "Friends\\Work"}));
    // The host gives the newest first.
    HANDLE newest = reinterpret_cast<HANDLE>(host().Call(SvcFindFirst, 0, 0));
    // The third contact was added last and is the only one with a Protocol entry, so finding
    // JABBER here shows that the order survived the reload.
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(host().Find(newest, "Protocol", "p")->text, "JABBER");
    // Added after a reload, when the store has to pick a handle that differs from those it has
    // just loaded.
    HANDLE added = host().AddContact();
    for (HANDLE c : host().Contacts())
        if (c != added) {
            EXPECT_NE(Host::IdOf(c), Host::IdOf(added)) << "a new contact took an earlier one's handle";
        }
    ASSERT_TRUE(store->Close());
    store = OpenInto();
    // Three contacts from the first run and one from the second.
    EXPECT_EQ(host().ContactCount(), 4);
    store->Close();
}

TEST_P(ProfileStoresTest, WritesWithSafetyModeOffAreKeptOnlyWhenItComesBackOn)
{
    std::string before = MakeProfile();
    // This run ends with safety mode still off and without Close, so its 50 contacts and the group
    // were never confirmed.
    RunAndKill([&] {
        auto store = OpenInto();
        SafetyMode(0);
        for (int i = 0; i < 50; ++i) {
            HANDLE c = host().AddContact();
            host().SetDword(c, "ICQ", "UIN", 1000 + i);
        }
        host().AddGroup("New");
    });
    // Loads the file into the host and closes it again. Without this the host here would still
    // hold what MakeProfile left, and the comparison would say nothing about the file.
    OpenInto()->Close();
    EXPECT_EQ(Dump(host()), before) << "a killed run left part of its changes behind";

    // Also killed without Close, but here safety mode comes back on first, and that alone has to
    // keep the change.
    RunAndKill([&] {
        auto store = OpenInto();
        SafetyMode(0);
        HANDLE c = host().AddContact();
        host().SetDword(c, "ICQ", "UIN", 333);
        SafetyMode(1);
    });
    OpenInto()->Close();
    // The two contacts of the small profile and the one with UIN 333.
    EXPECT_EQ(host().ContactCount(), 3);
}

TEST_P(ProfileStoresTest, AFullDiskLeavesTheProfileAsItWasAndSaysSo)
{
    std::string before = MakeProfile();
    // Output still buffered at the fork would be copied into the child and could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The disk is "full" a little beyond the profile's present size.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is 65536 bytes for a file the child writes. With SIGXFSZ ignored, a write
        // beyond it fails with an error the store can report, where the signal's default action
        // would end the process.
        struct rlimit limit = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto store = OpenInto();
        SafetyMode(0);
        // The nicknames alone come to 5000 times 100 bytes, far over the limit. A store that
        // notices while writing ends the loop early; one that writes later meets the limit below.
        for (int i = 0; i < 5000 && !store->Failed(); ++i) {
            HANDLE c = host().AddContact();
            host().SetDword(c, "ICQ", "UIN", 5000 + i);
            host().SetText(c, "CList", "MyHandle", std::string(100, 'x'));
        }
        SafetyMode(1);
        // Close has to return false, and Failure is read after it so that an error met while
        // closing is included.
        bool closed = store->Close();
        bool said = store->Failure().find("the profile holds what it held before") != std::string::npos;
        // A failed expectation in the child would not reach the parent's results, so the verdict
        // travels as the exit code. _exit also skips the exit handlers inherited from the test
        // program.
        _exit(!closed && said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported as such";
    // The limit was set in the child alone, so the parent can open the profile normally and see
    // what is left.
    OpenInto()->Close();
    EXPECT_EQ(Dump(host()), before);
}

TEST_P(ProfileStoresTest, AProfileOpenedForReadingListsAndStaysAsItIs)
{
    std::string before = MakeProfile();
    // Raw bytes are a stricter measure than Dump: a rewrite that kept the same contacts would
    // still show.
    std::string bytes = ReadFileBytes(Path());
    auto reader = OpenInto(OpenStatus::Opened, Access::ReadOnly);
    EXPECT_EQ(Dump(host()), before);
    // What the plug-in's start writes again changes nothing.
    host().SetText(host().Contacts()[0], "CList", "MyHandle", "Ann");
    EXPECT_FALSE(reader->Failed());
    EXPECT_TRUE(reader->Close());
    EXPECT_EQ(ReadFileBytes(Path()), bytes);
}

TEST_P(ProfileStoresTest, AProfileInAFolderThatDoesNotExistIsNotCreated)
{
    OpenStatus status;
    std::string error;
    std::string path = TempPath(std::string("missing/profile") + GetParam());
    EXPECT_EQ(OpenProfileStore(path, 100, 1252, &status, &error), nullptr);
    EXPECT_EQ(status, OpenStatus::Failed);
    // The message has to name the full path that was asked for.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // The folder must not be created on the way to the failure either.
    EXPECT_FALSE(testing_support::FileExists(TempPath("missing")));
}

// The checks of the path both stores make, in the same words.
TEST_P(ProfileStoresTest, APathThatHoldsNoProfileIsRefusedAlike)
{
    const std::string ending = GetParam();
    const std::string folder = TempPath("folder" + ending), pipe = TempPath("pipe" + ending);
    const std::string missing = TempPath("missing" + ending), empty = TempPath("empty" + ending);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a store has
    // to look at the kind of file first or the test would hang.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    testing_support::WriteFileBytes(empty, "");
    struct {
        // The wrong kind of file gives NotAProfile even when writing is allowed. A missing or
        // empty file gives Failed, because opening for reading has no profile to show and may not
        // make one.
        const char* name;
        std::string path;
        Access access;
        OpenStatus status;
        std::string says;
    } cases[] = {
        {"a folder", folder, Access::ReadWrite, OpenStatus::NotAProfile,
         "the profile " + folder + " is a folder, not a profile file"},
        {"a pipe", pipe, Access::ReadWrite, OpenStatus::NotAProfile,
         pipe + " is not a regular file, so not a profile; it was left as it is"},
        {"missing, for reading", missing, Access::ReadOnly, OpenStatus::Failed, "there is no profile " + missing},
        {"empty, for reading", empty, Access::ReadOnly, OpenStatus::Failed,
         "the profile " + empty + " is empty: it holds no profile yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStatus status;
        std::string error;
        EXPECT_EQ(OpenProfileStore(c.path, 100, 1252, &status, &error, c.access), nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(error, c.says);
    }
    // Being refused must leave no trace: the missing file is still missing and the empty one still
    // has no bytes.
    EXPECT_FALSE(testing_support::FileExists(missing));
    EXPECT_EQ(ReadFileBytes(empty), "");
}

// A run that only shows the profile keeps the plug-in's start-up write in a
// quorbel profile, and leaves the messenger's as it is.
TEST_P(ProfileStoresTest, ARunThatOnlyShowsOpensTheProfileAsItsStoreKeepsOne)
{
    MakeProfile();
    auto store = OpenInto(OpenStatus::Opened, Access::Showing);
    // True for .dat and false for .db. The parameter is turned into a string because comparing two
    // char pointers would compare addresses.
    EXPECT_EQ(store->ReadOnly(), std::string(GetParam()) == ".dat");
    EXPECT_TRUE(store->Close());
}

INSTANTIATE_TEST_SUITE_P(BothStores, ProfileStoresTest, ::testing::Values(".db", ".dat"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Skips the dot, which a test name may not contain, giving "db" and
                             // "dat".
                             return std::string(info.param + 1);
                         });

}  // namespace
