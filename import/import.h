// The import of a CLB file into the host's database.
#pragma once

#include "host/platform.h"

// Imports the start-up file "ClbPath" (fromStartup nonzero) or the file the
// user picks in the open dialog; always returns 0.
int ImportContacts(int fromStartup);

constexpr int ImportChosenFile = 0;     // fromStartup: the open dialog's file
constexpr int ImportStartupFile = 1;    // fromStartup: "ClbPath", at start-up
