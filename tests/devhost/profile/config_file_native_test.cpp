// quorbel's own configuration files, rewritten by many runs at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devhost/profile/config_file.h"
#include "tests/support/fixture.h"

namespace {

using devhost::profile::RewriteConfigFile;

class ConfigFileTest : public HostTest {};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs that each add their own line at the same moment: every line is there
// afterwards, none is lost to another run's rewrite and none fails.
TEST_F(ConfigFileTest, RunsRewritingAtOnceKeepEveryLine)
{
    const std::string file = TempPath("quorbel/kept");
    constexpr int runs = 16, linesEach = 20;
    std::vector<pid_t> children;
    for (int run = 0; run < runs; ++run) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool all = true;
            for (int line = 0; line < linesEach; ++line)
                all = RewriteConfigFile(file, [&](const std::string& held) {
                          return held + std::to_string(run) + ":" + std::to_string(line) + "\n";
                      }) && all;
            _exit(all ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run's rewrite failed";
    }
    std::istringstream lines(ReadAll(file));
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);)
        seen.insert(line);
    EXPECT_EQ(seen.size(), static_cast<size_t>(runs * linesEach));
}

// A file that is there keeps its mode; a new one gets the mode the user's
// umask gives, as a file the user's programs make.
TEST_F(ConfigFileTest, TheModeIsTheFilesOrTheUmasks)
{
    const std::string file = TempPath("kept");
    const mode_t before = umask(022);
    ASSERT_TRUE(RewriteConfigFile(file, [](const std::string&) { return std::string("a\n"); }));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(RewriteConfigFile(file, [](const std::string& held) { return held + "b\n"; }));
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadAll(file), "a\nb\n");
    umask(before);
}

}  // namespace
