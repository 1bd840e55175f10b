// The store a profile's file calls for.
#include "devhost/profile/profile_store.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devhost/profile/dat_format.h"
#include "devhost/profile/dat_store.h"
#include "devhost/profile/sqlite_store.h"

namespace devhost::profile {

// For a regular file with content the leading bytes outrank the name: a file "me.db" that starts
// with dat::Signature gives true. The name decides when the file is missing, empty, unreadable or
// neither format.
bool IsMessengerProfilePath(const std::string& path)
{
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    // Folds ASCII letters by hand, so "ME.DAT" matches whatever the locale.
    for (char& c : ending)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool datName = ending == ".dat";
    struct stat st;
    // Tested before open, since opening a FIFO for reading could block until a writer appears.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return datName;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return datName;
    // SQLite's own files start with "SQLite format 3" and a NUL.
    static const char sqliteMagic[16] = "SQLite format 3";
    unsigned char head[sizeof dat::Signature];
    ssize_t got = read(fd, head, sizeof head);
    close(fd);
    // A file shorter than the signature fails both comparisons and falls back to its name.
    if (got == static_cast<ssize_t>(sizeof head) && memcmp(head, dat::Signature, sizeof head) == 0)
        return true;
    if (got == static_cast<ssize_t>(sizeof head) && memcmp(head, sqliteMagic, sizeof head) == 0)
        return false;
    // Neither: the store its name calls for says what it is not.
    return datName;
}

std::unique_ptr<ProfileStore> OpenProfileStore(const std::string& path, int busyTimeoutMs, int codePage,
                                               OpenStatus* status, std::string* error, Access access)
{
    // codePage goes to the DatStore only; SqliteStore::Open takes none.
    if (IsMessengerProfilePath(path))
        return DatStore::Open(path, busyTimeoutMs, codePage, status, error, access);
    return SqliteStore::Open(path, busyTimeoutMs, status, error, access);
}

}  // namespace devhost::profile
