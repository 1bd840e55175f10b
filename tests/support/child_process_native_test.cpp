// The test support's programs run as a user runs them: exit status, output,
// environment, signals, a file size limit, and output awaited while it runs.
#include "tests/support/child_process.h"

#include "tests/support/fixture.h"

using testing_support::Child;
using testing_support::Env;
using testing_support::Finish;
using testing_support::Outcome;
using testing_support::ReadUntil;
using testing_support::Spawn;

namespace {

// Runs small shell scripts as real processes and compares how they end and what they write with
// the expected Outcome. Shell serves scripts that run to their end in one call. Tests that start
// another program or look at output midway keep the Child themselves and pass it to Finish, which
// drains both pipes before it waits for the process.
class ChildProcessTest : public HostTest {};

Outcome Shell(const std::string& script, const Env& env = {}, rlim_t fileLimit = 0)
{
    Child c = Spawn("/bin/sh", {"-c", script}, env, fileLimit);
    return Finish(c);
}

TEST_F(ChildProcessTest, ExitOutputAndEnvironment)
{
    // Set in the test's own process, because Spawn builds the child's environment from it: one
    // variable must pass through, the other must be dropped by its nullopt. In the script,
    // ${NAME-unset} prints "unset" only when the variable is absent, not when it is empty.
    setenv("QUORBEL_CHILD_KEPT", "kept", 1);
    setenv("QUORBEL_CHILD_UNSET", "there", 1);
    struct {
        const char* name;
        std::string script;
        Env env;
        Outcome expected;
    } rows[] = {
        {"both streams and the status", "printf out; printf err >&2; exit 3", {}, {3, 0, "out", "err"}},
        {"standard input is empty", "cat; echo end", {}, {0, 0, "end\n", ""}},
        {"a variable set, one unset, the rest kept",
         "echo \"$QUORBEL_CHILD_SET ${QUORBEL_CHILD_UNSET-unset} $QUORBEL_CHILD_KEPT\"",
         {{"QUORBEL_CHILD_SET", "set"}, {"QUORBEL_CHILD_UNSET", std::nullopt}}, {0, 0, "set unset kept\n", ""}},
        {"killed by a signal", "printf before; kill -TERM $$", {}, {-1, SIGTERM, "before", ""}},
        {"more output than a pipe holds", "head -c 300000 /dev/zero | tr '\\0' x", {}, {0, 0, std::string(300000, 'x'), ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome o = Shell(row.script, row.env);
        EXPECT_EQ(o.exit, row.expected.exit);
        EXPECT_EQ(o.signal, row.expected.signal);
        EXPECT_EQ(o.out, row.expected.out);
        EXPECT_EQ(o.err, row.expected.err);
    }
    unsetenv("QUORBEL_CHILD_KEPT");
    unsetenv("QUORBEL_CHILD_UNSET");
}

TEST_F(ChildProcessTest, AProgramThatCannotStartExitsWith127)
{
    // Spawn still returns a normal Child here: the exec fails after the fork, and the child
    // reports it by its exit status.
    Child c = Spawn(folder_ + "/no-such-program", {"x"});
    Outcome o = Finish(c);
    EXPECT_EQ(o.exit, 127);
    EXPECT_EQ(o.out + o.err, "");
}

TEST_F(ChildProcessTest, AFileSizeLimitStopsTheWritesThere)
{
    std::string path = TempPath("limited");
    // The limit counts for files, not pipes. Of the 10000 bytes the first 100 are written, and the
    // ignored signal stays ignored across exec, so head gets an error.
    Outcome o = Shell("head -c 10000 /dev/zero > '" + path + "'", {}, 100);
    EXPECT_NE(o.exit, 0) << "the write past the limit fails";
    EXPECT_EQ(o.signal, 0) << "SIGXFSZ is ignored: the write fails instead";
    EXPECT_EQ(testing_support::ReadFileBytes(path).size(), 100u);
}

TEST_F(ChildProcessTest, ReadUntilSeesTheTextWhileTheProgramRuns)
{
    // With exec, sleep takes over the shell's process, so the kill below reaches it. A separate
    // sleep would hold the pipes open and keep Finish waiting.
    Child c = Spawn("/bin/sh", {"-c", "echo ready >&2; exec sleep 60"});
    ASSERT_TRUE(ReadUntil(c, "ready", std::chrono::seconds(30))) << c.err;
    EXPECT_FALSE(ReadUntil(c, "never written", std::chrono::milliseconds(50))) << "the program is still running";
    kill(c.pid, SIGKILL);
    Outcome o = Finish(c);
    EXPECT_EQ(o.signal, SIGKILL);
    EXPECT_EQ(o.err, "ready\n");
}

}  // namespace
