// Whether a file that a command is about to write is the profile itself or
// one of the files SQLite keeps beside it, which writing would destroy.
#pragma once

#include <string>

namespace quorbel_cli {

// Which of the profile's files target is, or would be once it is written:
// "the profile itself", "the profile's journal", "the profile's WAL file" or
// "the profile's shared-memory file"; empty when it is none of them. The
// same file is the same device and inode, whatever its name, link or path;
// a file that does not exist yet is compared by its place once every link is
// followed, which is where SQLite would make it.
std::string ProfileFileAt(const std::string& profilePath, const std::string& target);

}  // namespace quorbel_cli
