// The exit statuses of `quorbel`, as its help lists them.
#pragma once

namespace quorbel_cli {

constexpr int ExitSuccess = 0;
constexpr int ExitFailed = 1;      // the run failed or was cancelled
constexpr int ExitUsage = 2;       // the command line was wrong
constexpr int ExitLineProblems = 3;  // an import was done, but the plug-in reported problems with some lines

}  // namespace quorbel_cli
