// What the tests of the profile stores share: the host's contents in a form
// that compares and prints, a run killed midway, and a small profile's
// contents.
#pragma once

#include <functional>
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

}  // namespace testing_support
