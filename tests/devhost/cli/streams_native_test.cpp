// The `quorbel` program on standard input and output: a dash for a file name.
#include <string>
#include <vector>

#include "tests/support/cli_run.h"

namespace {

using namespace cli_tests;

TEST_F(CliTest, ADashIsStandardInputOrOutput)
{
    Ok({"import", WriteTemp("in.clb", "Friends;1;One;\r\n")});
    // The data alone on standard output; the summary goes to standard error.
    Outcome o = Ok({"export", "--clb", "-"});
    EXPECT_EQ(o.out, "Friends;1;One;\r\n");
    EXPECT_NE(o.err.find("[Backup done] 1 contact saved"), std::string::npos) << o.err;
    EXPECT_FALSE(FileExists(Cwd() + "/-"));

    // The program with a file on its standard input.
    auto fed = [](const std::string& input, const std::vector<std::string>& args) {
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" <\"$QUORBEL_TEST_INPUT\"", QUORBEL_PROGRAM};
        shell.insert(shell.end(), args.begin(), args.end());
        Child child = testing_support::Spawn("/bin/sh", shell, {{"QUORBEL_TEST_INPUT", input}});
        return Finish(child);
    };
    o = fed(WriteTemp("stdin.clb", "Work;2;Two;\r\nWork;3x;Bad;\r\n"), {"--profile", Profile(), "import", "-"});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.out, "[Done] 1 contact imported\n       There are 2 contacts in the database\n");

    o = fed(WriteTemp("stdin.clb", "Work;4;Four;\r\n"), {"convert", "--cdb", "-", "-"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "Work;4;Four;2;0;0;ICQ;\r\n");
}

}  // namespace
