// Paths the stores and the command line share: a file's folder, and the
// user's own folders as the XDG base directories name them.
#pragma once

#include <string>

namespace devhost::profile {

// The folder of the file at path: "." for a bare name.
std::string FolderOf(const std::string& path);

// The user's folder that variable names (XDG_DATA_HOME, XDG_CONFIG_HOME)
// when it holds an absolute path, else underHome below $HOME
// (".local/share", ".config"); empty when neither is known.
std::string UserFolder(const char* variable, const char* underHome);

}  // namespace devhost::profile
