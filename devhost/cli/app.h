// The command line `quorbel`: the stand-in messenger on a profile that lasts
// between runs, with the plug-in loaded as the messenger loads it.
#pragma once

#include <string>

namespace quorbel_cli {

constexpr int ExitSuccess = 0;
constexpr int ExitFailed = 1;      // the run failed or was cancelled
constexpr int ExitUsage = 2;       // the command line was wrong
constexpr int ExitLineProblems = 3;  // an import was done, but the plug-in reported problems with some lines

int Run(int argc, char** argv);

// The profile used when none is named: $XDG_DATA_HOME/quorbel/profile.db,
// else ~/.local/share/quorbel/profile.db. Empty when neither can be found.
std::string DefaultProfilePath();

}  // namespace quorbel_cli
