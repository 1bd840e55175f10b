// A profile that another program has open is never written: the messenger
// writes its profile in place, and whatever it wrote into a file replaced
// under it would be lost. Commands that only read go on and say so.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/cli_run.h"
#include "tests/support/file_holder.h"

namespace {

using cli_tests::Spawn;
using cli_tests::StoreCase;
using testing_support::Child;
using testing_support::Finish;
using testing_support::Hold;
using testing_support::Holder;
using testing_support::Outcome;
using testing_support::ReadFileBytes;

// Runs the program against a profile that a Holder process keeps open or mapped, and checks the
// exit status, the messages and the file's bytes. SetUp leaves a profile with one contact, and
// each Run names that same profile and configuration folder, so the tests differ in who holds the
// file and who runs the command. A Holder keeps its hold for as long as its scope lasts, and the
// tests wait for Ready() before they run a command against it.
class OpenProfileTest : public HostTest, public ::testing::WithParamInterface<StoreCase> {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // With a configuration folder of its own, the run does not depend on the settings of
        // whoever runs the tests.
        mkdir(TempPath("config").c_str(), 0755);
        config_ = {{"XDG_CONFIG_HOME", TempPath("config")}};
        profile_ = TempPath(GetParam().file);
        clb_ = WriteTemp("in.clb", "Friends;555001;Nina;\r\n");
        // This add creates the profile that the holders then open, and 555000 is the contact the
        // listing is searched for. If it fails, the test body does not run.
        ASSERT_EQ(Run({"add", "ICQ", "555000", "Anna", "Friends"}).exit, 0);
    }

    // The --profile pair goes in front of the command. Run returns only once the program has
    // ended, so a file read afterwards shows all that the command did.
    Outcome Run(std::vector<std::string> args, uid_t asUser = 0)
    {
        args.insert(args.begin(), {"--profile", profile_});
        Child c = Spawn(args, config_, 0, asUser);
        return Finish(c);
    }

    testing_support::Env config_;
    std::string profile_, clb_;
};

// Tells a file written in place from one replaced by a copy: a replacement has another inode even
// where the bytes are equal. A failed stat gives 0.
ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_P(OpenProfileTest, AWriteIsRefusedAndAReadGoesOnWhileAnotherProgramHasTheProfile)
{
    // A mapping outlives the descriptor it was made from, so a process can hold the file with no
    // descriptor open on it. Both kinds of hold must be noticed.
    for (Hold how : {Hold::Open, Hold::MappedOnly}) {
        SCOPED_TRACE(how == Hold::Open ? "held open" : "only mapped");
        const std::string before = ReadFileBytes(profile_);
        const ino_t inode = InodeOf(profile_);
        Holder holder(profile_, "miranda32.exe", how);
        ASSERT_TRUE(holder.Ready());
        // Built only after Ready(), as the message carries the holder's process number.
        const std::string refusal = "quorbel: the profile " + profile_ + " is open in miranda32.exe (process " +
                                    std::to_string(holder.Pid()) + "); close it there first\n";
        for (const std::vector<std::string>& write :
             {std::vector<std::string>{"import", clb_}, {"add", "ICQ", "555002", "Olga"}, {"options", "IcqStyleBr=1"}}) {
            SCOPED_TRACE(write[0]);
            Outcome o = Run(write);
            EXPECT_EQ(o.exit, 1) << o.out << o.err;
            EXPECT_EQ(o.err, refusal);
            // Compared inside EXPECT_TRUE, so that a failure does not print the whole binary
            // profile.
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
    // 555001 stands only in clb_, so finding it shows that the import stored something and did not
    // merely exit with 0.
    EXPECT_NE(Run({"contacts"}).out.find("555001"), std::string::npos);
}

// Under Wine, the server process keeps files open on behalf of Windows programs, so naming it
// would not tell the user what to close. It is named while it is the sole holder, and left out
// once others hold the file too, though it still has it open.
TEST_P(OpenProfileTest, WineServerIsNamedOnlyWhenNoProgramOfItsOwnHoldsTheProfile)
{
    Holder server(profile_, "wineserver32", Hold::Open);
    ASSERT_TRUE(server.Ready());
    Outcome alone = Run({"add", "ICQ", "555002", "Olga"});
    EXPECT_EQ(alone.exit, 1);
    EXPECT_EQ(alone.err, "quorbel: the profile " + profile_ + " is open in wineserver32 (process " +
                             std::to_string(server.Pid()) + "); close it there first\n");
    // The messenger only maps the file here, so it must be found by its mapping to take the
    // server's place in the message.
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
    // With folder and file writable, the refusal below cannot come from missing permissions.
    ASSERT_EQ(chmod(TempPath("").c_str(), 0777), 0);
    ASSERT_EQ(chmod(TempPath("config").c_str(), 0777), 0);
    const std::string before = ReadFileBytes(profile_);
    // The program may lie in a folder that nobody cannot enter; that says nothing about the
    // profile, so the test is skipped.
    if (!cli_tests::CanRun(nobody->pw_uid))
        GTEST_SKIP() << "the user nobody cannot run " << QUORBEL_PROGRAM;
    Holder holder(profile_, "miranda32.exe", Hold::Open);
    ASSERT_TRUE(holder.Ready());
    Outcome o = Run({"add", "ICQ", "555002", "Olga"}, nobody->pw_uid);
    EXPECT_EQ(o.exit, 1) << o.err;
    // Not knowing counts as held for a write: the exit status is 1 and the bytes stay the same.
    EXPECT_NE(o.err.find("cannot tell whether the profile " + profile_ + " is open in another program"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("programs of its owner root, cannot be read"), std::string::npos) << o.err;
    EXPECT_TRUE(ReadFileBytes(profile_) == before);
    // The same doubt only adds a warning to a listing, which still exits with 0.
    Outcome listed = Run({"contacts"}, nobody->pw_uid);
    EXPECT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.err.find("one of them may hold newer data than the file shows"), std::string::npos)
        << listed.err;
}

// Runs each test above once for every store case, with the case's file name as the profile.
INSTANTIATE_TEST_SUITE_P(BothStores, OpenProfileTest,
                         cli_tests::BothStores(), cli_tests::StoreCaseName);

}  // namespace
