// A file that takes no bytes: every write to it falls short.
#pragma once

namespace testing_support {

// The path of Linux's /dev/full as the build's file calls and file dialogs
// take it. Opened with CreateFileA (GENERIC_WRITE; OPEN_EXISTING or
// CREATE_ALWAYS), every WriteFile on it returns FALSE and reports 0 bytes
// written (Linux's write() fails with ENOSPC; Wine's WriteFile sets
// ERROR_DISK_FULL).
// - natively: "/dev/full".
// - under Wine: Z:\...\build\win32\full-device, a symbolic link to /dev/full
//   that CMake makes in the build tree at configure time, seen through drive
//   Z:, Wine's view of the Unix root. Z:\dev\full itself works for
//   CreateFileA, but Wine's open and save dialogs refuse it ("Path does not
//   exist"); the link passes them.
// Real Windows has no such device.
const char* FullDevicePath();

}  // namespace testing_support
