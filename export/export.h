// The export of the host's database as a CLB or CDB file.
#pragma once

#include "host/platform.h"

// Exports to "ExportPath" (fromStartup nonzero) or to the file the user picks
// in the save dialog; always returns 0.
int ExportContacts(int fromStartup);

constexpr int ExportChosenFile = 0;     // fromStartup: the save dialog's file
constexpr int ExportStartupFile = 1;    // fromStartup: "ExportPath", at start-up
