// `quorbel undo`: what it checks of its command line, and what it says.
#include "devhost/cli/undo_command.h"

#include <cstdio>

#include "devhost/cli/exit_codes.h"
#include "devhost/cli/output.h"
#include "devhost/cli/profile_access.h"
#include "devhost/profile/before_copy.h"

namespace quorbel_cli {

// The command line and the busy timeout are checked before the profile is touched, so bad usage
// leaves it as it is.
int RunUndoCommand(const Flags& c, const Request& r)
{
    if (!r.words.empty())
        return Usage("undo takes no arguments");
    std::string error;
    int busyMs = 0;
    if (!BusyTimeout(&busyMs, &error))
        return Usage(error);
    const std::string path = c.profileGiven ? c.profile : DefaultProfilePath();
    if (path.empty()) {
        Say("neither XDG_DATA_HOME nor HOME is set: name the profile with --profile PATH");
        return ExitFailed;
    }
    devhost::profile::UndoOutcome outcome = devhost::profile::Undo(path, busyMs);
    // Any status but 0 is a failure, and the outcome's own message is what the user is told.
    if (outcome.status != 0) {
        Say(outcome.message);
        return ExitFailed;
    }
    // Quiet() holds back only the message of a success; a failure has gone to Say above.
    if (!Quiet())
        printf("%s\n", outcome.message.c_str());
    return ExitSuccess;
}

}  // namespace quorbel_cli
