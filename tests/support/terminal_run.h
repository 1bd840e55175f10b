// A program run with its standard error on a terminal, as a user at one
// sees it: what it draws only for a terminal shows. POSIX only.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace testing_support {

// Runs program with its standard error on a terminal (a pseudo-terminal of
// the test's), its standard output to /dev/null, and env added to its
// environment; returns what the terminal showed, and the exit status in *exit.
std::string OnTerminal(const std::string& program, const std::vector<std::string>& args, int* exit,
                       const Env& env = {});

}  // namespace testing_support
