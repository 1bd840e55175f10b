// The user's own files through the command line: a backup is never replaced
// by nothing, and a mistyped or empty profile is never taken for a new one by
// a command that has nothing to put in it.
#include <sys/stat.h>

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
    // The program on the profile at path, with quorbel's configuration in the test's folder.
    Outcome On(const std::string& path, std::vector<std::string> args)
    {
        // The option goes in front of the command word. args is a copy, so a caller's list in a
        // loop stays as it was and its first entry still names the command.
        args.insert(args.begin(), {"--profile", path});
        // Without this the program would look for its configuration in the home of whoever runs
        // the tests.
        Child c = Spawn(args, {{"XDG_CONFIG_HOME", TempPath("config")}});
        return Finish(c);
    }
};

TEST_F(UserFilesTest, AnExportThatSavesNothingKeepsTheBackupAndSaysSo)
{
    std::string backup = WriteTemp("backup.clb", "Friends;12345678;Anna;\r\n");
    Ok({"options", "IcqStyleBr=0"});   // a profile without contacts
    Outcome o = Quorbel({"export", backup});
    // An export without contacts counts as failed even where, as below, it does make a file.
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.err, "[Error] No contacts found.\n        " + backup +
                         " was left as it was: it still holds the earlier export.\n");
    EXPECT_EQ(ReadFileBytes(backup), "Friends;12345678;Anna;\r\n");
    // With no earlier file, the export makes its empty one, as before.
    Outcome fresh = Quorbel({"export", TempPath("new.clb")});
    // The message lacks the second sentence here, since there was no earlier export to keep.
    EXPECT_EQ(fresh.exit, 1);
    EXPECT_EQ(fresh.err, "[Error] No contacts found.\n");
    EXPECT_TRUE(testing_support::FileExists(TempPath("new.clb")));
}

// A mistyped --profile made a new, empty profile, and its export then wiped
// the backup.
TEST_F(UserFilesTest, AProfileThatIsNotThereIsMadeOnlyByCommandsThatWrite)
{
    std::string backup = WriteTemp("backup.clb", "Friends;12345678;Anna;\r\n");
    // The file does not exist, so only its name can tell which kind of profile is meant. The two
    // endings differ further down, where a bare options or codepage makes the .db file only.
    for (const char* ending : {"typo.db", "typo.dat"}) {
        const std::string typo = TempPath(ending);
        for (const std::vector<std::string>& command : {std::vector<std::string>{"export", backup},
                                                        {"contacts"}, {"groups"}, {"start"}}) {
            SCOPED_TRACE(std::string(ending) + ": " + command[0]);
            Outcome o = On(typo, command);
            EXPECT_EQ(o.exit, 1);
            // The message names both the path and the command, so the test holds for each pairing
            // of ending and command.
            EXPECT_EQ(o.err, "quorbel: no profile at " + typo + "; " + command[0] +
                                 " makes none (import, add, options and codepage make a new one)\n");
            EXPECT_FALSE(testing_support::FileExists(typo));
        }
        // Checked once after all four commands, of which only the export was given the backup's
        // path.
        EXPECT_EQ(ReadFileBytes(backup), "Friends;12345678;Anna;\r\n");
        // Shown only, the messenger's profile is opened for reading: not made.
        std::vector<std::vector<std::string>> makers = {{"add", "ICQ", "5", "A"}, {"options", "IcqStyleBr=1"}};
        if (std::string(ending) == "typo.db")
            makers.insert(makers.end(), {{"options"}, {"codepage"}});
        for (const std::vector<std::string>& command : makers) {
            SCOPED_TRACE(std::string(ending) + ": " + command[0]);
            // Each command has to start without the file, or the second would find what the first
            // one made. On the first pass there is nothing to remove, and that failure does not
            // matter.
            std::remove(typo.c_str());
            EXPECT_EQ(On(typo, command).exit, 0);
            EXPECT_TRUE(testing_support::FileExists(typo));
        }
    }
}

TEST_F(UserFilesTest, AnEmptyMessengersProfileIsRefusedByEveryCommand)
{
    const std::string empty = WriteTemp("me.dat", "");
    const std::string clb = WriteTemp("in.clb", "Friends;12345678;Anna;\r\n");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"import", clb}, {"add", "ICQ", "5", "A"}, {"export", TempPath("out.clb")},
          {"contacts"}, {"groups"}, {"options"}, {"options", "IcqStyleBr=1"}, {"codepage"}, {"start"}}) {
        SCOPED_TRACE(command[0]);
        Outcome o = On(empty, command);
        EXPECT_EQ(o.exit, 1);
        EXPECT_EQ(o.err, "quorbel: the profile " + empty + " is empty: it holds no profile yet; it was left as it is\n");
        EXPECT_EQ(ReadFileBytes(empty), "");
        EXPECT_FALSE(testing_support::FileExists(TempPath("out.clb")));
    }
    // A new profile that gets nothing leaves no empty file behind.
    const std::string unused = TempPath("unused.dat");
    EXPECT_EQ(On(unused, {"import", WriteTemp("nothing.clb", "")}).exit, 0);
    EXPECT_TRUE(!testing_support::FileExists(unused) || ReadFileBytes(unused).size() > 0);
}

}  // namespace
