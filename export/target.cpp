// The export's new file and its replacement of the target.
#include "export/target.h"

#include <cstdio>
#include <cstring>

#include "host/files.h"

namespace {

constexpr int NewFileTries = 10;   // names tried beside the target before it is written directly

bool Usable(HANDLE file)
{
    return file != nullptr && file != INVALID_HANDLE_VALUE;
}

// Creates a file of a free name beside the target: "<target>.tmp", then
// "<target>.1.tmp", ...; never one that exists, such as a file of the user's.
bool CreateNewFile(ExportFile* out)
{
    for (int n = 0; n < NewFileTries; ++n) {
        int length = n == 0 ? snprintf(out->newFile, sizeof out->newFile, "%s.tmp", out->target)
                            : snprintf(out->newFile, sizeof out->newFile, "%s.%d.tmp", out->target, n);
        if (length < 0 || static_cast<size_t>(length) >= sizeof out->newFile)
            return false;
        HANDLE file = OpenFileToWrite(out->newFile, CREATE_NEW);
        if (Usable(file)) {
            out->file = file;
            return true;
        }
    }
    return false;
}

// The target as the export wrote to it before: created anew, its content dropped.
bool OpenDirect(ExportFile* out, const char* target)
{
    out->direct = true;
    out->file = OpenFileToWrite(target, CREATE_ALWAYS);
    return Usable(out->file);
}

}  // namespace

bool OpenExportFile(ExportFile* out, const char* target)
{
    memset(out, 0, sizeof *out);
    out->file = INVALID_HANDLE_VALUE;
    if (target == nullptr || target[0] == '\0')
        return false;
    size_t length = strlen(target);
    if (length >= sizeof out->target)
        return OpenDirect(out, target);
    memcpy(out->target, target, length + 1);

    // Opening an existing target does not change it; its type decides the way.
    HANDLE existing = OpenFileToWrite(target, OPEN_EXISTING);
    if (Usable(existing)) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            out->direct = true;
            out->file = existing;
            return true;
        }
        CloseHandle(existing);
        out->targetExists = true;
    } else if (GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
        return false;   // there, but not to be written (a folder, a file in use or write-protected)
    }
    if (CreateNewFile(out))
        return true;
    return OpenDirect(out, target);
}

bool FinishExportFile(ExportFile* out)
{
    BOOL closed = CloseHandle(out->file);
    out->file = INVALID_HANDLE_VALUE;
    if (out->direct)
        return true;
    // A close can be the first to report a write that did not reach the disk.
    // The target's attributes and security go over to the new file; a target
    // whose security the user may not copy (another user's file in a shared
    // folder) is still replaced, as it was overwritten before.
    BOOL placed = closed && (out->targetExists ? ReplaceFileA(out->target, out->newFile, nullptr,
                                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                               : MoveFileA(out->newFile, out->target));
    if (!placed)
        DeleteFileA(out->newFile);
    return placed != FALSE;
}

void AbandonExportFile(ExportFile* out)
{
    CloseHandle(out->file);
    out->file = INVALID_HANDLE_VALUE;
    if (!out->direct)
        DeleteFileA(out->newFile);
}
