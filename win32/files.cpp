// The file calls over POSIX descriptors and paths, reached through the
// table of win32/file_calls.h.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/file_calls.h"
#include "win32/last_error.h"
#include "win32/paths.h"

namespace {

// Reads are served from a buffer of our own, as the Windows cache serves a
// one-byte ReadFile without a system call each time. Writes to a regular
// file are copied into a shared mapping of the file, a window at a time,
// whose disk space is reserved before any byte goes into it: a write the disk
// cannot take fails at the reservation, and from there on every write goes
// straight through as a write call, so that it fails as it would have. What
// is copied is in the file at once, as after a write call, also when the
// program is killed; the reserved space beyond it is given back at the close.
struct NativeFile {
    int fd;
    bool buffered;               // read-only handles
    bool stream = false;         // opened through a process's descriptor, such as /dev/stdout
    size_t position = 0, filled = 0;
    char buffer[16384];
    bool looked = false;         // whether the first write has chosen the way
    bool direct = false;         // writes go through write calls
    int mapFd = -1;              // the file opened for reading too, as a shared mapping needs
    char* window = nullptr;      // the mapped window, or null
    off_t windowStart = 0;
    size_t windowLength = 0;
    off_t end = 0;               // where the next write goes: the end of what was written
    off_t sizeBefore = -1;       // the file's size before its first reservation; -1 before it
};

constexpr size_t FirstWindow = 1 << 20;
constexpr size_t LargestWindow = 16 << 20;

NativeFile* FileOf(HANDLE h)
{
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return nullptr;
    return static_cast<NativeFile*>(h);
}

// The permission bits a new file gets: the template's, as Windows gives a new
// file the template's attributes, else the usual ones less the umask.
bool TemplateMode(HANDLE templateFile, mode_t* mode)
{
    struct stat st;
    NativeFile* t = FileOf(templateFile);
    if (t == nullptr || fstat(t->fd, &st) != 0)
        return false;
    *mode = st.st_mode & 07777;
    return true;
}

// Of the share modes only FILE_SHARE_DELETE is modelled, the one a file's
// remover must respect: a handle opened without it holds a shared lock, so
// that DeleteFileA fails on a file that is in use, as on Windows.
bool HoldAgainstDelete(int fd, const char* path)
{
    // A remover holds its lock only across an unlink; anyone else's lock of
    // its own is waited for a moment and then passed by.
    for (int tries = 0; tries < 100; ++tries) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
            // A remover that held the file while it unlinked it leaves the name free.
            struct stat held, named;
            return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_ino == named.st_ino &&
                   held.st_dev == named.st_dev;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        usleep(1000);
    }
    return true;
}

HANDLE PosixCreateFile(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD creation, DWORD /*attributes*/, HANDLE templateFile)
{
    if (path == nullptr || path[0] == '\0') {
        SetLastErrorFromErrno(ENOENT);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    bool reads = (access & GENERIC_READ) != 0, writes = (access & GENERIC_WRITE) != 0;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    default: SetLastErrorFromErrno(EINVAL); return INVALID_HANDLE_VALUE;
    }
    // Windows refuses to open a folder as a file; so do we, before anything is truncated.
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastErrorFromErrno(EACCES);
        return INVALID_HANDLE_VALUE;
    }
    // One of the process's own streams (standard output) is written where it
    // stands, as a console handle is on Windows, not opened anew at its start.
    std::string real;
    bool stream = false;
    int own = -1;
    ResolvePath(path, &real, &stream, &own);
    mode_t mode = 0666;
    bool modelled = creation == CREATE_NEW && TemplateMode(templateFile, &mode);
    int fd = own >= 0 && creation == OPEN_EXISTING ? fcntl(own, F_DUPFD_CLOEXEC, 0) : open(path, flags, mode);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    // Made within the template's bits less the umask, then given them all.
    struct stat made;
    if (modelled && fstat(fd, &made) == 0 && (made.st_mode & 07777) != mode)
        fchmod(fd, mode);
    if ((share & FILE_SHARE_DELETE) == 0 && !HoldAgainstDelete(fd, path)) {
        close(fd);
        SetLastErrorFromErrno(ENOENT);
        return INVALID_HANDLE_VALUE;
    }
    NativeFile* f = new NativeFile;
    f->fd = fd;
    f->buffered = !writes;
    f->stream = stream;
    return f;
}

BOOL PosixReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* /*overlapped*/)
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

// Writes toWrite bytes at the descriptor's offset with write calls; the count
// written, the last error set when it falls short.
DWORD WriteThrough(int fd, const char* p, DWORD toWrite)
{
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(fd, p + done, toWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing and gives no error has met the end of the space.
            SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<DWORD>(n);
    }
    return done;
}

// Ends the mapping and gives back the reserved space past what was written;
// false when the file could not be cut back.
bool EndWindow(NativeFile* f)
{
    if (f->window != nullptr)
        munmap(f->window, f->windowLength);
    f->window = nullptr;
    if (f->sizeBefore < 0)
        return true;
    off_t keep = f->end > f->sizeBefore ? f->end : f->sizeBefore;
    int rc;
    do
        rc = ftruncate(f->fd, keep);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Maps the next window, room for at least need bytes at f->end, with its
// disk space reserved; false when any step fails (a full disk among them).
bool NextWindow(NativeFile* f, size_t need)
{
    if (f->window != nullptr)
        munmap(f->window, f->windowLength);
    f->window = nullptr;
    const off_t page = sysconf(_SC_PAGESIZE);
    off_t start = f->end - f->end % page;
    size_t length = f->windowLength == 0 ? FirstWindow : f->windowLength * 2;
    if (length > LargestWindow)
        length = LargestWindow;
    while (length < static_cast<size_t>(f->end - start) + need)
        length *= 2;
    // A reservation past the file size limit would raise SIGXFSZ where a write would not.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(start) + length > limit.rlim_cur))
        return false;
    if (f->mapFd < 0) {
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", f->fd);
        f->mapFd = open(self, O_RDWR | O_CLOEXEC);
        struct stat st;
        if (f->mapFd < 0 || fstat(f->mapFd, &st) != 0)
            return false;
        f->sizeBefore = st.st_size;
    }
    int rc;
    do
        rc = fallocate(f->mapFd, 0, start, static_cast<off_t>(length));
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return false;
    void* window = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, f->mapFd, start);
    if (window == MAP_FAILED)
        return false;
    f->window = static_cast<char*>(window);
    f->windowStart = start;
    f->windowLength = length;
    return true;
}

BOOL PosixWriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* /*overlapped*/)
{
    if (written != nullptr)
        *written = 0;
    NativeFile* f = FileOf(file);
    if (f == nullptr)
        return FALSE;
    const char* p = static_cast<const char*>(buffer);
    if (toWrite == 0)
        return TRUE;
    if (!f->looked) {
        // Only a regular file opened for writing alone goes through a mapping;
        // a process's own stream never does, since a mapping would leave the
        // offset it shares with the process's later output where it was.
        f->looked = true;
        struct stat st;
        int mode = fcntl(f->fd, F_GETFL);
        f->direct = f->stream || mode < 0 || (mode & O_ACCMODE) != O_WRONLY || (mode & O_APPEND) != 0 || fstat(f->fd, &st) != 0 ||
                    !S_ISREG(st.st_mode);
        f->end = f->direct ? 0 : lseek(f->fd, 0, SEEK_CUR);
        f->direct = f->direct || f->end < 0;
    }
    if (!f->direct) {
        bool inWindow = f->window != nullptr && f->end + static_cast<off_t>(toWrite) <=
                                                    f->windowStart + static_cast<off_t>(f->windowLength);
        if (inWindow || NextWindow(f, toWrite)) {
            memcpy(f->window + (f->end - f->windowStart), p, toWrite);
            f->end += toWrite;
            if (written != nullptr)
                *written = toWrite;
            return TRUE;
        }
        // From here on as a write call would: at the end of what was written.
        f->direct = true;
        if (!EndWindow(f) || lseek(f->fd, f->end, SEEK_SET) != f->end) {
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
    }
    DWORD done = WriteThrough(f->fd, p, toWrite);
    if (written != nullptr)
        *written = done;
    return done == toWrite ? TRUE : FALSE;
}

BOOL PosixCloseHandle(HANDLE object)
{
    NativeFile* f = FileOf(object);
    if (f == nullptr)
        return FALSE;
    bool cut = !f->looked || f->direct || EndWindow(f);
    int error = cut ? 0 : errno;
    if (f->mapFd >= 0)
        close(f->mapFd);
    int rc = close(f->fd);
    if (rc != 0 && error == 0)
        error = errno;
    delete f;
    if (rc == 0 && cut)
        return TRUE;
    SetLastErrorFromErrno(error);
    return FALSE;
}

// Only a regular file counts as a disk file: a block device is one on Windows,
// but renaming over its node here would replace the node, not write the disk.
DWORD PosixGetFileType(HANDLE file)
{
    NativeFile* f = FileOf(file);
    struct stat st;
    if (f == nullptr || fstat(f->fd, &st) != 0)
        return FILE_TYPE_UNKNOWN;
    // A process's own stream (standard output sent to a file) is written as
    // it stands, as a console handle is on Windows.
    if (S_ISREG(st.st_mode) && !f->stream)
        return FILE_TYPE_DISK;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_CHAR;
}

DWORD PosixGetFileAttributes(LPCSTR path)
{
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

// Makes what was written to path, or the entries of a folder, reach the disk.
bool SyncPath(const char* path, int flags)
{
    int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = fsync(fd);
    while (rc != 0 && errno == EINTR);
    int error = errno;
    close(fd);
    errno = error;
    // A folder that cannot be synced (some file systems refuse) loses nothing.
    return rc == 0 || (flags & O_DIRECTORY) != 0;
}

std::string FolderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (slash == nullptr)
        return ".";
    if (slash == path)
        return "/";
    return std::string(path, slash);
}

// Puts the written file at newName in one step: its bytes reach the disk
// first and its new name afterwards, so that a crash leaves the old or the new
// file, never a mix.
BOOL RenameSynced(LPCSTR existing, LPCSTR newName, bool mayReplace)
{
    if (!SyncPath(existing, O_RDONLY)) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    int rc = mayReplace ? rename(existing, newName) : renameat2(AT_FDCWD, existing, AT_FDCWD, newName, RENAME_NOREPLACE);
    if (rc != 0 && !mayReplace && errno == EINVAL) {
        // A file system without the no-replace rename: a new link fails just as well on an existing name.
        rc = link(existing, newName);
        if (rc == 0)
            unlink(existing);
    }
    if (rc != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    SyncPath(FolderOf(newName).c_str(), O_RDONLY | O_DIRECTORY);
    return TRUE;
}

// As Windows: the replaced file must exist, and the replacement takes over
// its permissions; no backup is made. A symbolic link stays: the file it
// names is replaced (which fails when that file is on another file system).
BOOL PosixReplaceFile(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD /*flags*/, LPVOID, LPVOID)
{
    struct stat st;
    if (replaced == nullptr || replacement == nullptr || backup != nullptr) {
        SetLastErrorFromErrno(EINVAL);
        return FALSE;
    }
    if (stat(replaced, &st) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastErrorFromErrno(EINVAL);
        return FALSE;
    }
    char real[PATH_MAX];
    if (realpath(replaced, real) == nullptr || chmod(replacement, st.st_mode & 07777) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    replaced = real;
    // Only root may give the new file the old owner; elsewhere it stays its
    // writer's, as on Windows without the right to take ownership.
    if (chown(replacement, st.st_uid, st.st_gid) != 0)
        errno = 0;
    return RenameSynced(replacement, replaced, true);
}

// As Windows: fails when newName exists.
BOOL PosixMoveFile(LPCSTR existing, LPCSTR newName)
{
    if (existing == nullptr || newName == nullptr)
        return FALSE;
    return RenameSynced(existing, newName, false);
}

// As Windows: a file that a handle without FILE_SHARE_DELETE holds open
// stays. The lock is held across the unlink, so that nobody opens the file
// in between and then writes to a name that is gone.
BOOL PosixDeleteFile(LPCSTR path)
{
    if (path == nullptr) {
        SetLastErrorFromErrno(EINVAL);
        return FALSE;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        SetLastErrorFromErrno(EBUSY);
        return FALSE;
    }
    int rc = unlink(path);
    int e = errno;
    if (fd >= 0)
        close(fd);
    if (rc != 0) {
        SetLastErrorFromErrno(e);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

const FileCalls PosixFileCalls = {
    PosixCreateFile, PosixReadFile, PosixWriteFile, PosixCloseHandle, PosixGetFileType,
    PosixGetFileAttributes, PosixReplaceFile, PosixMoveFile, PosixDeleteFile,
};
FileCalls NativeFileCalls = PosixFileCalls;

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                   DWORD attributes, HANDLE templateFile)
{
    return NativeFileCalls.createFile(path, access, share, security, creation, attributes, templateFile);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* overlapped)
{
    return NativeFileCalls.readFile(file, buffer, toRead, read, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* overlapped)
{
    return NativeFileCalls.writeFile(file, buffer, toWrite, written, overlapped);
}

BOOL CloseHandle(HANDLE object) { return NativeFileCalls.closeHandle(object); }
DWORD GetFileType(HANDLE file) { return NativeFileCalls.getFileType(file); }
DWORD GetFileAttributesA(LPCSTR path) { return NativeFileCalls.getFileAttributes(path); }

BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude, LPVOID reserved)
{
    return NativeFileCalls.replaceFile(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL MoveFileA(LPCSTR existing, LPCSTR newName) { return NativeFileCalls.moveFile(existing, newName); }
BOOL DeleteFileA(LPCSTR path) { return NativeFileCalls.deleteFile(path); }

DWORD GetFileSize(HANDLE file, LPDWORD high)
{
    NativeFile* f = FileOf(file);
    struct stat st;
    if (f == nullptr || fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    unsigned long long size = static_cast<unsigned long long>(st.st_size);
    if (high != nullptr)
        *high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

// The position of a handle that reads, as its reader has taken the bytes;
// a move drops what the buffer held. Handles that write are not moved: the
// plug-in only ever asks how far a file has been read.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method)
{
    NativeFile* f = FileOf(file);
    if (f == nullptr || !f->buffered || (high != nullptr && *high != 0) || method > FILE_END) {
        SetLastError(f == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t at;
    if (method == FILE_CURRENT && distance == 0) {
        at = lseek(f->fd, 0, SEEK_CUR);
        if (at >= 0)
            at -= static_cast<off_t>(f->filled - f->position);
    } else {
        off_t from = method == FILE_CURRENT ? -static_cast<off_t>(f->filled - f->position) : 0;
        at = lseek(f->fd, distance + from, method == FILE_BEGIN ? SEEK_SET : method == FILE_END ? SEEK_END : SEEK_CUR);
        f->position = f->filled = 0;
    }
    if (at < 0 || static_cast<unsigned long long>(at) > 0xFFFFFFFEull) {
        SetLastError(at < 0 ? ERROR_INVALID_PARAMETER : ERROR_FILE_TOO_LARGE);
        return INVALID_SET_FILE_POINTER;
    }
    if (high != nullptr)
        *high = 0;
    return static_cast<DWORD>(at);
}
