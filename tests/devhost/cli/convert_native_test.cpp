// The `quorbel` program's convert: a CLB file written in the other format on a profile of its own, and its refusals.
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/cli_run.h"

namespace {

using namespace cli_tests;

TEST_F(CliTest, ConvertWritesTheOtherFormatOnAProfileOfItsOwn)
{
    Ok({"add", "ICQ", "1", "Mine"});
    std::string profileBytes = ReadFileBytes(Profile());
    std::string in = WriteTemp("in.clb", "Friends;42;Ann;\r\nFriends;4x;Bad;\r\nWork\\Team;43;Bob;\r\n");
    const std::string cdb = "Friends;42;Ann;2;0;0;ICQ;\r\nWork\\Team;43;Bob;4;0;0;ICQ;\r\n";
    const std::string clb = "Friends;42;Ann;\r\nWork\\Team;43;Bob;\r\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;             // the file written, relative to the test's folder
        std::string bytes;
    } cases[] = {
        {{"convert", in, TempPath("a.cdb")}, "a.cdb", cdb},
        {{"convert", in, TempPath("b.CLB")}, "b.CLB", clb},
        {{"convert", "--clb", in, TempPath("c.cdb")}, "c.cdb", clb},
        {{"convert", "--cdb", in, TempPath("d.txt")}, "d.txt", cdb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        Outcome o = Quorbel(c.args);
        EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
        EXPECT_EQ(o.err, "[4x] Invalid UIN on line 2\n");
        // In its own words: a conversion has no database to speak of.
        EXPECT_EQ(o.out, "2 contacts read from " + in + "\n2 contacts written to " + c.args.back() + "\n");
        EXPECT_EQ(ReadFileBytes(TempPath(c.out)), c.bytes);
    }
    // A contact read but not written, its names too long for an export line.
    std::string longer = WriteTemp("long.clb", "Friends;42;" + std::string(480, 'n') + ";\r\nFriends;43;Bob;\r\n");
    Outcome o = Quorbel({"convert", longer, TempPath("long.cdb")});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.out, "2 contacts read from " + longer + "\n1 contact written to " + TempPath("long.cdb") +
                         "\nleft out: 1 with too long names\n");
    EXPECT_NE(o.err.find("[Error] One contact had too long nickname or groupname."), std::string::npos) << o.err;
    // Nothing of it reached the user's profile, nor made a default one.
    EXPECT_EQ(ReadFileBytes(Profile()), profileBytes);
    std::string home = TempPath("home");
    mkdir(home.c_str(), 0755);
    Child child = Spawn({"convert", in, TempPath("e.cdb")}, {{"HOME", home}, {"XDG_DATA_HOME", std::nullopt}});
    EXPECT_EQ(Finish(child).exit, ExitLineProblems);
    EXPECT_FALSE(FileExists(home + "/.local/share/quorbel"));

    struct Bad {
        std::vector<std::string> args;
        int exit;
        std::string says;
    } bad[] = {
        {{"convert", in, TempPath("f.txt")}, 2, "convert cannot tell the format of " + TempPath("f.txt")},
        {{"convert", in}, 2, "convert takes a CLB file or CDB list and the file to write"},
        {{"convert", "--cdb", in, in}, 2, "convert would write over the file it reads"},
        {{"convert", "--cdb", in, Profile()}, 2, "which the conversion would overwrite; nothing was written"},
        {{"convert", "--cdb", in, Profile() + "-journal"}, 2, "which the conversion would overwrite"},
        {{"convert", TempPath("none.clb"), TempPath("g.cdb")}, 1, "cannot convert " + TempPath("none.clb")},
        {{"convert", in, TempPath("nowhere/h.cdb")}, 1, "cannot write " + TempPath("nowhere/h.cdb")},
    };
    std::string inBytes = ReadFileBytes(in);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.says);
        Outcome o = Quorbel(b.args);
        EXPECT_EQ(o.exit, b.exit);
        EXPECT_NE(o.err.find(b.says), std::string::npos) << o.err;
        EXPECT_EQ(ReadFileBytes(in), inBytes);
        EXPECT_EQ(ReadFileBytes(Profile()), profileBytes);
    }
}

// A file with no contact to convert leaves no file where there was none, and
// an earlier one as it was; a list whose contacts all go through does write.
TEST_F(CliTest, ConvertOfAFileWithNoContactsLeavesNoFile)
{
    const std::string empty = WriteTemp("empty.clb", "");
    const std::string refused = WriteTemp("refused.clb", "Friends;4x;Bad;\r\n");
    const std::string kept = WriteTemp("kept.cdb", "Friends;42;Ann;2;0;0;ICQ;\r\n");
    struct Case {
        const char* name;
        std::string in, out;
        int exit;
        bool leavesFile;
    } cases[] = {
        {"an empty file", empty, TempPath("empty.cdb"), 1, false},
        {"only refused lines, as CLB", refused, TempPath("refused.clb.out"), 1, false},
        {"an earlier file", empty, kept, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = FileExists(c.out);
        const std::string earlier = before ? ReadFileBytes(c.out) : "";
        Outcome o = Quorbel({"convert", c.out == kept ? "--cdb" : "--clb", c.in, c.out});
        EXPECT_EQ(o.exit, c.exit) << o.err;
        EXPECT_NE(o.err.find("[Error] No contacts found."), std::string::npos) << o.err;
        EXPECT_EQ(FileExists(c.out), c.leavesFile);
        if (before)
            EXPECT_EQ(ReadFileBytes(c.out), earlier);
        else
            EXPECT_NE(o.err.find("no file was written to " + c.out + ": there was no contact to write"),
                      std::string::npos) << o.err;
    }
    // Nor to standard output: nothing is sent there.
    Outcome o = Quorbel({"convert", "--cdb", empty, "-"});
    EXPECT_EQ(o.exit, 1) << o.err;
    EXPECT_EQ(o.out.find(';'), std::string::npos) << o.out;
}

}  // namespace
