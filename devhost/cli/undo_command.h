// `quorbel undo`: the profile put back as it was before quorbel's last
// change to it, from the one copy kept beside it.
#pragma once

#include "devhost/cli/arguments.h"
#include "devhost/cli/request.h"

namespace quorbel_cli {

// Runs it on the profile the command line names (or the default one);
// returns the exit status.
int RunUndoCommand(const Flags& c, const Request& r);

}  // namespace quorbel_cli
