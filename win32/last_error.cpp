// GetLastError, SetLastError and FormatMessageA over errno and its texts.
#include "win32/last_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The Windows code of each errno a file call can meet; the first row of a
// code gives its text back.
const struct {
    int e;
    DWORD code;
} Codes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EROFS, ERROR_WRITE_PROTECT},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {EISDIR, ERROR_DIRECTORY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EIO, ERROR_GEN_FAILURE},
};

// Each thread its own, as on Windows.
thread_local DWORD LastError = 0;

}  // namespace

void SetLastErrorFromErrno(int e)
{
    for (const auto& row : Codes)
        if (row.e == e) {
            LastError = row.code;
            return;
        }
    LastError = ERROR_GEN_FAILURE;
}

DWORD GetLastError() { return LastError; }
void SetLastError(DWORD error) { LastError = error; }

// Only the system's own texts, as the plug-in asks for them: the text of the
// code's errno, without the line end that Windows puts after its texts.
DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD id, DWORD /*language*/, LPSTR buffer, DWORD size,
                     va_list* /*args*/)
{
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr || size == 0)
        return 0;
    for (const auto& row : Codes)
        if (row.code == id) {
            int n = snprintf(buffer, size, "%s", strerror(row.e));
            return n < 0 || static_cast<DWORD>(n) >= size ? 0 : static_cast<DWORD>(n);
        }
    return 0;
}
