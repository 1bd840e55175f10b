// The command line `quorbel`: the stand-in messenger on a profile that lasts
// between runs, with the plug-in loaded as the messenger loads it.
#pragma once

namespace quorbel_cli {

// Runs the command that argv names; returns the program's exit status
// (exit_codes.h).
int Run(int argc, char** argv);

}  // namespace quorbel_cli
