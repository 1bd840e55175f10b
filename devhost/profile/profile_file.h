// The checks that both stores make of a profile's path before they open it,
// with the messages of their refusals.
#pragma once

#include <string>
#include <sys/stat.h>

#include "devhost/profile/profile_store.h"

namespace devhost::profile {

// The end of every refusal of a file that is no profile this program
// opens: nothing of it was changed.
constexpr char LeftAsItIs[] = "; it was left as it is";

// What a look at a profile's path found.
struct ProfileFile {
    bool exists = false;
    bool fresh = false;          // missing or empty: a new profile, for writing
    struct stat st = {};         // when it exists
};

// Refuses a path that can hold no profile (a folder, no regular file, one
// that cannot be looked at) and, for reading (writing false), a missing or
// empty file. False, with why set, then.
bool LookAtProfileFile(const std::string& path, bool writing, ProfileFile* out, Refusal* why);

// Refuses, as read-only, a profile that exists and cannot be written, or
// whose changes cannot be kept because folder, where they are written beside
// it, cannot be written. False, with why set, then.
bool RefuseUnwritable(const std::string& path, bool exists, const std::string& folder, Refusal* why);

}  // namespace devhost::profile
