// The native layer's last-error value, set from the errno of a failed POSIX call.
#pragma once

#include "win32/windows.h"

// Sets the last error to the Windows code of errno e (ERROR_GEN_FAILURE for
// one without a code of its own); FormatMessageA then gives e's own text.
void SetLastErrorFromErrno(int e);
