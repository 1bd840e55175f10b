// quorbel's own small configuration files (under $XDG_CONFIG_HOME/quorbel),
// which runs on other profiles may rewrite at the same moment.
#pragma once

#include <functional>
#include <string>

namespace devhost::profile {

// Rewrites file as change makes it from what it holds now (empty when it is
// not there), its folder made when missing. Runs that rewrite the same file
// take turns on a lock beside it, and each writes a new file of its own
// before renaming it into place, so no run's lines are lost to another's
// and a reader never sees half a file. False when it cannot be written.
bool RewriteConfigFile(const std::string& file, const std::function<std::string(const std::string&)>& change);

}  // namespace devhost::profile
