// `quorbel undo` and the one copy of the profile from before quorbel's last
// change, on both kinds of profile: what is kept and when, what undo puts
// back, and when it refuses.
#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/file_holder.h"

namespace {

using cli_tests::Spawn;
using cli_tests::StoreCase;
using testing_support::Child;
using testing_support::FileExists;
using testing_support::Finish;
using testing_support::Outcome;
using testing_support::ReadFileBytes;

class UndoTest : public HostTest, public ::testing::WithParamInterface<StoreCase> {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        mkdir(TempPath("config").c_str(), 0755);
        env_ = {{"XDG_CONFIG_HOME", TempPath("config")}};
        profile_ = TempPath(GetParam().file);
        copy_ = profile_ + ".before-last-change";
        ASSERT_EQ(Run({"add", "ICQ", "100", "Anna", "Friends"}).exit, 0);
    }

    Outcome Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--profile", profile_});
        Child c = Spawn(args, env_);
        return Finish(c);
    }

    std::string Contacts() { return Run({"contacts", "--json"}).out; }

    // The files beside the profile, hidden ones included.
    std::vector<std::string> Beside()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(TempPath("")))
            if (e.path().filename().string().rfind(GetParam().file, 0) == 0 ||
                e.path().filename().string().rfind(std::string(".") + GetParam().file, 0) == 0)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testing_support::Env env_;
    std::string profile_, copy_;
};

TEST_P(UndoTest, UndoPutsBackTheProfileAsItWasBeforeTheLastChange)
{
    const std::string withAnna = Contacts();
    const std::string bytesWithAnna = ReadFileBytes(profile_);
    ASSERT_EQ(Run({"import", WriteTemp("wrong.clb", "Wrong;555001;Nina;\r\nWrong;555002;Olga;\r\n")}).exit, 0);
    const std::string wrong = Contacts();
    ASSERT_NE(wrong, withAnna);
    EXPECT_EQ(Beside(), (std::vector<std::string>{GetParam().file, std::string(GetParam().file) + ".before-last-change"}))
        << "one copy, and nothing set aside left";
    EXPECT_EQ(ReadFileBytes(copy_), bytesWithAnna);

    // Runs that change no contact or setting keep that copy: listings, a
    // second import of the same file, an export, a dry run.
    for (const std::vector<std::string>& run :
         {std::vector<std::string>{"contacts"}, {"groups"}, {"options"}, {"import", TempPath("wrong.clb")},
          {"export", TempPath("out.clb")}, {"import", "--dry-run", WriteTemp("dry.clb", "X;555003;Pia;\r\n")}}) {
        SCOPED_TRACE(run[0] + " " + (run.size() > 1 ? run[1] : ""));
        EXPECT_EQ(Run(run).exit, 0);
        EXPECT_EQ(ReadFileBytes(copy_), bytesWithAnna);
    }

    Outcome o = Run({"undo"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, profile_ + " is back as it was before quorbel's last change to it\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Contacts(), withAnna);
    EXPECT_EQ(Beside(), std::vector<std::string>{GetParam().file}) << "the copy is used up";

    o = Run({"undo"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.err, "quorbel: there is no copy of " + profile_ + " from before a change by quorbel (" + copy_ +
                         "), so there is nothing to undo\n");
    EXPECT_EQ(Contacts(), withAnna);
    EXPECT_EQ(Run({"undo", "now"}).exit, 2);
    EXPECT_EQ(Run({"undo", "--json"}).exit, 2);
}

// Each change replaces the copy: it is always of the profile just before
// the latest change, options and code page included.
TEST_P(UndoTest, TheCopyIsOfTheProfileJustBeforeTheLatestChange)
{
    ASSERT_EQ(Run({"add", "ICQ", "200", "Boris"}).exit, 0);
    const std::string withBoris = Contacts();
    ASSERT_EQ(Run({"options", "IcqStyleBr=1"}).exit, 0);
    const std::string options = Run({"options", "--json"}).out;
    EXPECT_EQ(Beside(), (std::vector<std::string>{GetParam().file, std::string(GetParam().file) + ".before-last-change"}));
    ASSERT_EQ(Run({"add", "ICQ", "300", "Cyril"}).exit, 0);
    EXPECT_EQ(Run({"undo"}).exit, 0);
    EXPECT_EQ(Run({"options", "--json"}).out, options);
    EXPECT_NE(Contacts().find("Boris"), std::string::npos);
    EXPECT_EQ(Contacts().find("Cyril"), std::string::npos);
    EXPECT_EQ(Contacts(), withBoris);
}

// Undo never loses what something else wrote since: the messenger writes
// its profile in place, which moves its time or size; and it never replaces
// a profile another program has open.
TEST_P(UndoTest, UndoIsRefusedWhenTheProfileChangedSinceOrIsOpenElsewhere)
{
    ASSERT_EQ(Run({"add", "ICQ", "200", "Boris"}).exit, 0);
    const std::string copyBytes = ReadFileBytes(copy_);
    {
        testing_support::Holder holder(profile_, "miranda32.exe", testing_support::Hold::Open);
        ASSERT_TRUE(holder.Ready());
        const std::string before = ReadFileBytes(profile_);
        Outcome o = Run({"undo"});
        EXPECT_EQ(o.exit, 1);
        EXPECT_EQ(o.err, "quorbel: the profile " + profile_ + " is open in miranda32.exe (process " +
                             std::to_string(holder.Pid()) + "); close it there first; nothing was undone\n");
        EXPECT_TRUE(ReadFileBytes(profile_) == before);
        EXPECT_TRUE(ReadFileBytes(copy_) == copyBytes);
    }
    // Written in place by another program: here, its time moved on.
    struct stat st;
    ASSERT_EQ(stat(profile_.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 5;
    ASSERT_EQ(utimensat(AT_FDCWD, profile_.c_str(), times, 0), 0);
    const std::string before = ReadFileBytes(profile_);
    Outcome o = Run({"undo"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.err, "quorbel: " + profile_ + " has changed since quorbel's last change to it (another program "
                     "wrote to it: the messenger, perhaps), and putting back the copy from before that change would "
                     "lose what was written since; nothing was undone; the copy is " + copy_ + "\n");
    EXPECT_TRUE(ReadFileBytes(profile_) == before);
    EXPECT_TRUE(ReadFileBytes(copy_) == copyBytes);

    // Without the note of the change, whether it changed cannot be told.
    ASSERT_EQ(Run({"add", "ICQ", "300", "Cyril"}).exit, 0);
    std::filesystem::remove(TempPath("config/quorbel/last-changes"));
    o = Run({"undo"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("cannot tell whether " + profile_ + " has changed since quorbel's last change to it"),
              std::string::npos) << o.err;
    EXPECT_NE(Contacts().find("Cyril"), std::string::npos);
}

// The copy has the profile's owner, group and mode; for the messenger's
// profile it is the very file the change replaced, so it costs no copy.
TEST_P(UndoTest, TheCopyHasTheProfilesOwnerAndMode)
{
    ASSERT_EQ(chmod(profile_.c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(stat(profile_.c_str(), &before), 0);
    ASSERT_EQ(Run({"add", "ICQ", "200", "Boris"}).exit, 0);
    struct stat copy;
    ASSERT_EQ(stat(copy_.c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, 0640u);
    EXPECT_EQ(copy.st_uid, before.st_uid);
    EXPECT_EQ(copy.st_gid, before.st_gid);
    EXPECT_EQ(copy.st_size, before.st_size);
    if (std::string(GetParam().file) == "me.dat") {
        EXPECT_EQ(copy.st_ino, before.st_ino) << "the replaced file itself";
    }

    if (geteuid() != 0)
        GTEST_SKIP() << "giving the profile to another user needs root";
    const struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "there is no user nobody to give the profile to";
    ASSERT_EQ(chown(profile_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(Run({"add", "ICQ", "300", "Cyril"}).exit, 0);
    ASSERT_EQ(stat(copy_.c_str(), &copy), 0);
    EXPECT_EQ(copy.st_uid, nobody->pw_uid);
    EXPECT_EQ(copy.st_gid, nobody->pw_gid);
    EXPECT_EQ(copy.st_mode & 07777, 0640u);
    ASSERT_EQ(Run({"undo"}).exit, 0);
    struct stat back;
    ASSERT_EQ(stat(profile_.c_str(), &back), 0);
    EXPECT_EQ(back.st_uid, nobody->pw_uid);
    EXPECT_EQ(back.st_mode & 07777, 0640u);
}

// A profile that quorbel's last change made had no earlier state to keep:
// undo says so, and removes nothing.
TEST_P(UndoTest, AProfileTheLastChangeMadeIsNotRemoved)
{
    const std::string fresh = TempPath(std::string("new-") + GetParam().file);
    auto on = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--profile", fresh});
        Child c = Spawn(args, env_);
        return Finish(c);
    };
    ASSERT_EQ(on({"import", WriteTemp("first.clb", "Friends;555001;Nina;\r\n")}).exit, 0);
    // An export between, which changes at most the plug-in's bookkeeping.
    ASSERT_EQ(on({"export", TempPath("between.cdb")}).exit, 0);
    const std::string bytes = ReadFileBytes(fresh);
    Outcome o = on({"undo"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.err, "quorbel: there was no profile at " + fresh + " before quorbel's last change, which made it, so "
                     "there is no earlier profile to put back: remove " + fresh + " to go back to none; nothing was "
                     "undone\n");
    EXPECT_TRUE(ReadFileBytes(fresh) == bytes);
    // The next change keeps a copy as for any profile.
    ASSERT_EQ(on({"add", "ICQ", "555002", "Olga"}).exit, 0);
    EXPECT_EQ(on({"undo"}).exit, 0);
    EXPECT_TRUE(ReadFileBytes(fresh) == bytes);
}

INSTANTIATE_TEST_SUITE_P(BothStores, UndoTest,
                         cli_tests::BothStores(), cli_tests::StoreCaseName);

}  // namespace
