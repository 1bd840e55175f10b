// The latest failed file call of an export, and what its error means.
#include "devhost/cli/write_failure.h"

#include <cerrno>
#include <cstring>

#include "win32/file_calls.h"

namespace quorbel_cli {

namespace {

// Wraps five calls of the NativeFileCalls table so that a failed one leaves its errno in
// lastError, from which Reason makes a sentence. The constructor copies the table to saved and
// then puts the wrappers in; each wrapper calls on through saved, and the destructor puts the copy
// back. Both variables belong to the process, so one watch lives at a time: a second would copy
// the wrappers into saved, and they would call themselves.
FileCalls saved;
int lastError = 0;

// errno as the call that failed left it, before anything else can change it.
void Note(bool failed)
{
    // A failure that set no errno keeps the reason noted before it.
    if (failed && errno != 0)
        lastError = errno;
}

HANDLE WINAPI Create(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                     DWORD flags, HANDLE templateFile)
{
    // Cleared first, because a call that succeeds may leave an older errno standing, which would
    // then pass for this call's.
    errno = 0;
    HANDLE h = saved.createFile(name, access, share, security, creation, flags, templateFile);
    Note(h == INVALID_HANDLE_VALUE || h == nullptr);
    return h;
}

BOOL WINAPI Write(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, OVERLAPPED* overlapped)
{
    errno = 0;
    BOOL ok = saved.writeFile(file, buffer, size, written, overlapped);
    // A short write counts as a failure even when the call returns true, as with 4096 bytes asked
    // for and 1000 written.
    Note(!ok || (written != nullptr && *written < size));
    return ok;
}

BOOL WINAPI Close(HANDLE file)
{
    errno = 0;
    BOOL ok = saved.closeHandle(file);
    Note(!ok);
    return ok;
}

BOOL WINAPI Replace(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude, LPVOID reserved)
{
    errno = 0;
    BOOL ok = saved.replaceFile(replaced, replacement, backup, flags, exclude, reserved);
    Note(!ok);
    return ok;
}

BOOL WINAPI Move(LPCSTR from, LPCSTR to)
{
    errno = 0;
    BOOL ok = saved.moveFile(from, to);
    Note(!ok);
    return ok;
}

}  // namespace

WriteFailureWatch::WriteFailureWatch()
{
    saved = NativeFileCalls;
    lastError = 0;
    NativeFileCalls.createFile = Create;
    NativeFileCalls.writeFile = Write;
    NativeFileCalls.closeHandle = Close;
    NativeFileCalls.replaceFile = Replace;
    NativeFileCalls.moveFile = Move;
}

WriteFailureWatch::~WriteFailureWatch()
{
    NativeFileCalls = saved;
}

std::string WriteFailureWatch::Reason() const
{
    switch (lastError) {
    case 0: return "";
    case ENOSPC:
    case EDQUOT: return "the disk is full (" + std::string(strerror(lastError)) + ")";
    case EFBIG: return "the file would grow past the largest size allowed (" + std::string(strerror(lastError)) + ")";
    case EROFS: return "the file system is read-only (" + std::string(strerror(lastError)) + ")";
    case EACCES:
    case EPERM: return "the file or its folder is read-only for you (" + std::string(strerror(lastError)) + ")";
    case ENOENT:
    case ENOTDIR: return "there is no such folder (" + std::string(strerror(lastError)) + ")";
    case EXDEV:
        return "the file is on another file system than the one the export writes first (" +
               std::string(strerror(lastError)) + ")";
    default: return strerror(lastError);
    }
}

}  // namespace quorbel_cli
