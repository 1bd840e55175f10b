// The file an export writes: a new file beside the target, put in the
// target's place only when every line is written and the file is closed, so
// that a full disk or a killed run leaves the earlier export as it was.
#pragma once

#include "host/platform.h"
#include "ui/chooser.h"

constexpr size_t ExportTargetSize = ChooserPathSize;          // the target's path and the NUL
constexpr size_t ExportNewFileSize = ExportTargetSize + 32;   // the new file's path and the NUL
constexpr int ExportNewFileNames = 16;                        // names a target's new file may take
constexpr size_t ExportReasonSize = 512;                      // the system's text for an error, and the NUL

struct ExportFile {
    HANDLE file;                        // where the lines go
    bool direct;                        // file is the target itself: nothing to put in place
    bool targetExists;                  // the new file replaces a disk file rather than taking a free name
    char target[ExportTargetSize];      // where the target really lives, while not direct
    char newFile[ExportNewFileSize];    // beside it, while not direct
};

// Opens the file for the export to target and returns true; false when
// nothing can be written there (the target is then untouched).
// A target that is no disk file (a device, a pipe, a process's standard
// output) is written directly. Otherwise the new file is made in the folder
// where the target really lives, with the target's attributes, under one of
// the target's own names (ExportNewFileName); what an earlier killed export
// left under those names goes first. Whenever nothing can be written (a
// folder that does not exist, a target that cannot be written, no new file
// beside it), a message names the path and the system's reason; only an
// empty or null target is passed over in silence.
bool OpenExportFile(ExportFile* out, const char* target);

// Closes the file and puts it in the target's place; false when that fails,
// the target then being as it was, the new file removed and the system's
// error of the failed call in GetLastError.
bool FinishExportFile(ExportFile* out);

// Closes the file and removes it; the target stays as it was.
void AbandonExportFile(ExportFile* out);

// The n-th name (0 to ExportNewFileNames - 1) of the new file for the target
// at fullPath, whose file name starts at filePart: in the same folder,
// "~quorbel-" with a number of the file name and n, then ".tmp". Short
// whatever the target's name, so that a name of 255 characters has its
// new file too. false when it does not fit out.
bool ExportNewFileName(const char* fullPath, const char* filePart, int n, char* out, size_t outSize);

// The system's text for error (FormatMessageA), without the line end that
// Windows puts after it; its number when the system has no text for it.
void SystemReason(DWORD error, char* out, size_t outSize);
