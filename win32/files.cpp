// CreateFileA, ReadFile, WriteFile and CloseHandle over POSIX descriptors.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/windows.h"

namespace {

// Reads are served from a buffer of our own, as the Windows cache serves a
// one-byte ReadFile without a system call each time; writes go straight through.
struct NativeFile {
    int fd;
    bool buffered;               // read-only handles
    size_t position = 0, filled = 0;
    char buffer[16384];
};

NativeFile* FileOf(HANDLE h)
{
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return nullptr;
    return static_cast<NativeFile*>(h);
}

}  // namespace

// Sharing is not modelled: POSIX has no mandatory share modes.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD /*share*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD creation, DWORD /*attributes*/, HANDLE /*templateFile*/)
{
    if (path == nullptr || path[0] == '\0')
        return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    bool reads = (access & GENERIC_READ) != 0, writes = (access & GENERIC_WRITE) != 0;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: return INVALID_HANDLE_VALUE;
    }
    // Windows refuses to open a folder as a file; so do we, before anything is truncated.
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return INVALID_HANDLE_VALUE;
    int fd = open(path, flags, 0666);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    NativeFile* f = new NativeFile;
    f->fd = fd;
    f->buffered = !writes;
    return f;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* /*overlapped*/)
{
    if (read != nullptr)
        *read = 0;
    NativeFile* f = FileOf(file);
    if (f == nullptr)
        return FALSE;
    if (f->buffered && f->position == f->filled && toRead < sizeof f->buffer) {
        ssize_t n;
        do
            n = ::read(f->fd, f->buffer, sizeof f->buffer);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return FALSE;
        f->position = 0;
        f->filled = static_cast<size_t>(n);
    }
    if (f->position < f->filled) {
        size_t n = f->filled - f->position < toRead ? f->filled - f->position : toRead;
        memcpy(buffer, f->buffer + f->position, n);
        f->position += n;
        if (read != nullptr)
            *read = static_cast<DWORD>(n);
        return TRUE;
    }
    ssize_t n;
    do
        n = ::read(f->fd, buffer, toRead);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return FALSE;
    if (read != nullptr)
        *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* /*overlapped*/)
{
    if (written != nullptr)
        *written = 0;
    NativeFile* f = FileOf(file);
    if (f == nullptr)
        return FALSE;
    const char* p = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(f->fd, p + done, toWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (written != nullptr)
        *written = done;
    return done == toWrite ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE object)
{
    NativeFile* f = FileOf(object);
    if (f == nullptr)
        return FALSE;
    int rc = close(f->fd);
    delete f;
    return rc == 0 ? TRUE : FALSE;
}
