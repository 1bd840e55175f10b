// What the tests of the profile stores share.
#include "tests/support/profile_runs.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "host/names.h"

namespace testing_support {

std::string DumpHost(const devhost::Host& host, bool withHandles)
{
    std::string out;
    auto settings = [&](HANDLE owner) {
        std::vector<std::string> lines;
        host.ForEachSetting(owner, [&](const devhost::SettingView& v) {
            // Text stands in brackets, so an empty value or spaces at its ends show: "Friends"
            // prints as [Friends] after its type, a number as plain digits.
            lines.push_back("  " + std::string(v.module) + "/" + v.setting + " = " + std::to_string(v.type) + ":" +
                            (v.type == DbvtText ? "[" + std::string(v.text) + "]" : std::to_string(v.number)) + "\n");
        });
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines)
            out += line;
    };
    out += "global\n";
    settings(nullptr);
    for (HANDLE c : host.Contacts()) {
        out += withHandles ? "contact " + std::to_string(devhost::Host::IdOf(c)) + "\n" : "contact\n";
        settings(c);
    }
    return out;
}

void RunAndKill(const std::function<void()>& body)
{
    // Output still buffered would be copied into the child and could come out twice if body
    // flushes.
    fflush(nullptr);
    pid_t pid = fork();
    // A failed ASSERT only returns from this function; the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child that exits or dies by another signal before the raise fails here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not get as far as the kill";
}

void SetSafetyMode(devhost::Host& host, int on)
{
    host.Call(SvcSetSafetyMode, static_cast<WPARAM>(on), 0);
}

void AddSmallProfile(devhost::Host& host)
{
    HANDLE a = host.AddContact();
    host.SetDword(a, "ICQ", "UIN", 111);
    host.SetText(a, "CList", "MyHandle", "Ann");
    host.AddGroup("Friends");
    host.SetText(a, "CList", "Group", "Friends");
    HANDLE b = host.AddContact();
    host.SetText(b, "JABBER", "jid", "bob@example.org");
}

ScopedConfigHome::ScopedConfigHome(const std::string& folder)
{
    const char* was = getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv gave. before_ stays empty only
    // when the variable was not set, so a variable set to "" comes back as "" and not as unset.
    if (was != nullptr)
        before_ = was;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

ScopedConfigHome::~ScopedConfigHome()
{
    if (before_)
        setenv("XDG_CONFIG_HOME", before_->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace testing_support
