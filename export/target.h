// The file an export writes: a new file beside the target, put in the
// target's place only when every line is written and the file is closed, so
// that a full disk or a killed run leaves the earlier export as it was.
#pragma once

#include "host/platform.h"
#include "ui/chooser.h"

constexpr size_t ExportTargetSize = ChooserPathSize;          // the target's path and the NUL
constexpr size_t ExportNewFileSize = ExportTargetSize + 16;   // the same with the new file's suffix

struct ExportFile {
    HANDLE file;                        // where the lines go
    bool direct;                        // file is the target itself: nothing to put in place
    bool targetExists;                  // the new file replaces a disk file rather than taking a free name
    char target[ExportTargetSize];
    char newFile[ExportNewFileSize];    // beside the target, while not direct
};

// Opens the file for the export to target and returns true; false when
// nothing can be written there (the target is then untouched).
// A target that is no disk file (a device, a pipe) is written directly, as is
// one whose folder takes no new file or whose path leaves no room for one.
bool OpenExportFile(ExportFile* out, const char* target);

// Closes the file and puts it in the target's place; false when that fails,
// the target then being as it was and the new file removed.
bool FinishExportFile(ExportFile* out);

// Closes the file and removes it; the target stays as it was.
void AbandonExportFile(ExportFile* out);
