// The open and save dialogs through which the user picks the file of an
// import or an export.
#pragma once

#include "host/platform.h"
#include "host/sizes.h"

// Shows the open (forSave 0) or save dialog, proposing the last file chosen
// in that direction or a default name, and remembers the choice. Returns 1
// with the full path in pathOut; 0 when cancelled or when the path does not
// fit pathOutSize (0: pathOut holds ChooserPathSize characters). The file
// itself is neither opened nor touched: the caller does that.
int ChooseContactFile(int forSave, char* pathOut, unsigned pathOutSize);

constexpr int ChooseToOpen = 0;         // forSave: the open dialog, for an import
constexpr int ChooseToSave = 1;         // forSave: the save dialog, for an export
