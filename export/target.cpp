// The export's new file and its replacement of the target.
#include "export/target.h"

#include <cstdio>
#include <cstring>

#include "host/files.h"
#include "host/format.h"
#include "host/link.h"
#include "host/run_report.h"

namespace {

constexpr char NewFilePrefix[] = "~quorbel-";
constexpr size_t MessageSize = 1024;

bool Usable(HANDLE file)
{
    return file != nullptr && file != INVALID_HANDLE_VALUE;
}

// A number of the target's file name; letter case does not count, as it does
// not on Windows.
unsigned long NameNumber(const char* name)
{
    unsigned long h = 2166136261u;
    for (; *name != '\0'; ++name) {
        unsigned char c = static_cast<unsigned char>(*name);
        h = ((h ^ (c >= 'A' && c <= 'Z' ? c + 32 : c)) * 16777619u) & 0xffffffffu;
    }
    return h;
}

// Tells the user that no new file can be made beside the target, and the
// system's reason.
void ShowNoNewFile(const char* target, DWORD error)
{
    char reason[ExportReasonSize];
    SystemReason(error, reason, sizeof reason);
    char text[MessageSize];
    FormatBounded(text, sizeof text,
                  TranslateFormat("Nothing was exported: no temporary file can be made beside %s.\n%s"), target,
                  reason);
    ReportRun(RunFailed);
    ShowMessage(text, Translate("Error"));
}

// Tells the user that the export's file cannot be made at path at all (its
// folder is not there, or the path names something that cannot be written),
// and the system's reason, as a failed write is told: an automatic backup
// that stops must not stop unseen.
void ShowNotCreated(const char* path, DWORD error)
{
    char reason[ExportReasonSize];
    SystemReason(error, reason, sizeof reason);
    char first[MessageSize], second[MessageSize], text[MessageSize];
    FormatBounded(first, sizeof first, TranslateFormat("Nothing was exported: %s cannot be created."), path);
    FormatBounded(second, sizeof second, TranslateFormat("The system's reason: %s"), reason);
    FormatBounded(text, sizeof text, "%s\n%s", first, second);
    ReportRun(RunFailed);
    ShowMessage(text, Translate("Error"));
}

// Makes the new file under the first of the target's names that is free;
// false with the system's error code in *error when none can be made.
bool CreateNewFile(ExportFile* out, const char* filePart, DWORD* error)
{
    // The target lends its attributes (on POSIX its permissions) to the new
    // file from the start, so that it never shows more than the target does.
    HANDLE model = out->targetExists ? CreateFileA(out->target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                     : INVALID_HANDLE_VALUE;
    // What an earlier export left when it was killed. A name in use by an
    // export running now stays: its handle does not share deletion.
    for (int n = 0; n < ExportNewFileNames; ++n)
        if (ExportNewFileName(out->target, filePart, n, out->newFile, sizeof out->newFile))
            DeleteFileA(out->newFile);
    *error = ERROR_FILENAME_EXCED_RANGE;
    bool made = false;
    for (int n = 0; n < ExportNewFileNames && !made; ++n) {
        if (!ExportNewFileName(out->target, filePart, n, out->newFile, sizeof out->newFile))
            break;
        out->file = CreateFileA(out->newFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, Usable(model) ? model : nullptr);
        made = Usable(out->file);
        if (!made) {
            *error = GetLastError();
            if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS)
                break;
        }
    }
    if (Usable(model))
        CloseHandle(model);
    return made;
}

}  // namespace

void SystemReason(DWORD error, char* out, size_t outSize)
{
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, out,
                             static_cast<DWORD>(outSize), nullptr);
    if (n == 0 || n >= outSize)
        FormatBounded(out, outSize, "%lu", static_cast<unsigned long>(error));
    for (size_t end = strlen(out); end > 0 && (out[end - 1] == '\r' || out[end - 1] == '\n'); --end)
        out[end - 1] = '\0';
}

bool ExportNewFileName(const char* fullPath, const char* filePart, int n, char* out, size_t outSize)
{
    int length = snprintf(out, outSize, "%.*s%s%08lx-%x.tmp", static_cast<int>(filePart - fullPath), fullPath,
                          NewFilePrefix, NameNumber(filePart), static_cast<unsigned>(n));
    return length > 0 && static_cast<size_t>(length) < outSize;
}

bool OpenExportFile(ExportFile* out, const char* target)
{
    memset(out, 0, sizeof *out);
    out->file = INVALID_HANDLE_VALUE;
    if (target == nullptr || target[0] == '\0')
        return false;

    // Opening an existing target does not change it; its type decides the way.
    HANDLE existing = OpenFileToWrite(target, OPEN_EXISTING);
    if (Usable(existing)) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            out->direct = true;
            out->file = existing;
            return true;
        }
        CloseHandle(existing);
    } else {
        DWORD refused = GetLastError();
        if (GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
            // There, but not to be written: a folder, a file in use or write-protected.
            ShowNotCreated(target, refused);
            return false;
        }
    }

    char* filePart = nullptr;
    DWORD length = RealFullPath(target, out->target, sizeof out->target, &filePart);
    if (length == 0 || length >= sizeof out->target || filePart == nullptr) {
        // No folder to make a file in, or a path too long to name one.
        DWORD error = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        ShowNotCreated(target, error != 0 ? error : ERROR_PATH_NOT_FOUND);
        return false;
    }
    out->targetExists = GetFileAttributesA(out->target) != INVALID_FILE_ATTRIBUTES;
    DWORD error = 0;
    if (CreateNewFile(out, filePart, &error))
        return true;
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
        ShowNotCreated(out->target, error);
    else
        ShowNoNewFile(out->target, error);
    return false;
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
    if (!placed) {
        // The reason is the caller's to tell; the removal must not take its place.
        DWORD error = GetLastError();
        DeleteFileA(out->newFile);
        SetLastError(error);
    }
    return placed != FALSE;
}

void AbandonExportFile(ExportFile* out)
{
    CloseHandle(out->file);
    out->file = INVALID_HANDLE_VALUE;
    if (!out->direct)
        DeleteFileA(out->newFile);
}
