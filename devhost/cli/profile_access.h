// Where the user's profile lives and how a command opens it.
#pragma once

#include <memory>
#include <string>

#include "devhost/profile/profile_store.h"

namespace quorbel_cli {

// The profile used when none is named: $XDG_DATA_HOME/quorbel/profile.db,
// else ~/.local/share/quorbel/profile.db. Empty when neither can be found.
std::string DefaultProfilePath();

// Makes folder and the folders above it; false, with error set, when it cannot.
bool MakeFolders(const std::string& folder, std::string* error);

// How long to wait for a profile that another program holds: the default, or
// QUORBEL_BUSY_TIMEOUT seconds. False, with error set, for a value that is no
// such number.
bool BusyTimeout(int* ms, std::string* error);

// Opens the profile for a run that changes what changes says, with the store
// its file calls for, the texts read in codePage when the run names one (0:
// none); readOnly then says whether it is open for reading only. Null, with
// error set, when it cannot be opened; name is the command's.
std::unique_ptr<devhost::profile::ProfileStore> OpenProfile(const std::string& path, int busyMs, int codePage,
                                                            devhost::profile::Changes changes,
                                                            const std::string& name, bool* readOnly,
                                                            std::string* error);

}  // namespace quorbel_cli
