// The command line `quorbel`: the stand-in messenger on a profile that lasts
// between runs, with the plug-in loaded as the messenger loads it.
#pragma once

namespace quorbel_cli {

constexpr int ExitSuccess = 0;
constexpr int ExitFailed = 1;      // the run failed or was cancelled
constexpr int ExitUsage = 2;       // the command line was wrong
constexpr int ExitLineProblems = 3;  // an import was done, but the plug-in reported problems with some lines

// Runs the command that argv names; returns the program's exit status.
int Run(int argc, char** argv);

}  // namespace quorbel_cli
