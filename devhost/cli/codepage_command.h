// `quorbel codepage`: the code page of the profile's texts, shown or
// changed by the rules of the profile's store.
#pragma once

#include "devhost/core/host.h"
#include "devhost/profile/profile_store.h"

namespace quorbel_cli {

// Shows the code page of the profile's texts, or with to > 0 makes it to;
// force passes over the texts that would read differently. Returns the exit
// status.
int RunCodePageCommand(devhost::Host& host, devhost::profile::ProfileStore& store, int to, bool force);

}  // namespace quorbel_cli
