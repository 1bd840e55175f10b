// The files that belong to a profile, told apart from the files a command
// may write: each store lists its own (profile_store.h's OwnFileAt asks
// the one the profile calls for), and they are looked for here alike.
#pragma once

#include <filesystem>
#include <string>

namespace devhost::profile {

// A file the store keeps at the profile's path with suffix added.
struct SideFile {
    const char* suffix;          // "" for the profile itself
    const char* name;            // as a message names it: "the profile's journal"
};

// Where path leads: every symbolic link followed, also one that points at a
// file that does not exist yet, and the folders made canonical.
std::filesystem::path ResolvedPlace(const std::string& path);

// The name of the one of files (count of them) beside the profile at
// profilePath that target is, or would be once it is written; empty when it
// is none of them. The suffixes go after the profile's file, where every link
// to it leads.
std::string SideFileAt(const std::string& profilePath, const std::string& target, const SideFile* files,
                       size_t count);

}  // namespace devhost::profile
