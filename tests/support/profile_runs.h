// What the tests of the profile stores share: the host's contents in a form
// that compares and prints, a run killed midway, a small profile's
// contents, and quorbel's configuration in a folder of the test's.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "devhost/core/host.h"

namespace testing_support {

// Everything the host holds: the global settings, then each contact's, every
// owner's settings sorted, as the order of writing is not kept. withHandles:
// each contact is headed by its handle too.
std::string DumpHost(const devhost::Host& host, bool withHandles);

// Runs body in a child process that then dies by SIGKILL without closing
// anything, as a killed program would; fails the test when it does not get
// that far.
void RunAndKill(const std::function<void()>& body);

// Turns the host's safety mode on (1) or off (0) through its service.
void SetSafetyMode(devhost::Host& host, int on);

// Adds what a small profile holds: two contacts, one in a group.
void AddSmallProfile(devhost::Host& host);

// XDG_CONFIG_HOME, where quorbel keeps the code pages of messenger's
// profiles, set to folder while it lives, and then as it was.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::string& folder);
    ~ScopedConfigHome();
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

private:
    std::optional<std::string> before_;
};

}  // namespace testing_support
