// What a piece of the program writes on its standard output, caught in a
// test of the same process. POSIX only.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// Runs print with the standard output sent to a file of its own, and
// returns what it wrote there.
std::string PrintedBy(const std::function<void()>& print);

}  // namespace testing_support
