// The new profiles that killed runs left beside a messenger's profile: each a
// whole copy of it, history included, named .NAME.dat.quorbel-XXXXXX.
#pragma once

#include <string>

namespace devhost::profile {

// The pattern of the new file a run writes beside the profile file at
// target, for mkstemp.
std::string LeftoverPattern(const std::string& target);

// Whether name, in the folder of the profile file at target, is one of the
// new files runs write beside it.
bool IsLeftoverName(const std::string& target, const std::string& name);

// Removes what runs that are no longer alive left beside the profile file
// at target. A run holds its new file locked from the moment it makes it,
// so one that is still writing keeps its own.
void RemoveLeftovers(const std::string& target);

}  // namespace devhost::profile
