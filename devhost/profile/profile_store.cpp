// The store a profile's file calls for. What kind of file a profile is, is
// known here alone: everything above asks the store what it does.
#include "devhost/profile/profile_store.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devhost/profile/dat_format.h"
#include "devhost/profile/dat_store.h"
#include "devhost/profile/kept_codepage.h"
#include "devhost/profile/sqlite_store.h"

namespace devhost::profile {

namespace {

// Whether the file at path is the messenger's profile: it starts with the
// messenger's signature, or its name ends in ".dat" and it is not an SQLite
// database (a missing or empty file among them).
bool IsMessengerProfile(const std::string& path)
{
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : ending)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool datName = ending == ".dat";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return datName;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return datName;
    static_assert(sizeof SqliteMagic == sizeof dat::Signature, "both signatures are read in one go");
    unsigned char head[sizeof dat::Signature];
    ssize_t got = read(fd, head, sizeof head);
    close(fd);
    if (got == static_cast<ssize_t>(sizeof head) && memcmp(head, dat::Signature, sizeof head) == 0)
        return true;
    if (got == static_cast<ssize_t>(sizeof head) && memcmp(head, SqliteMagic, sizeof head) == 0)
        return false;
    // Neither: the store its name calls for says what it is not.
    return datName;
}

}  // namespace

std::unique_ptr<ProfileStore> OpenProfileStore(const std::string& path, int busyTimeoutMs, int codePage,
                                               OpenStatus* status, std::string* error, Access access)
{
    if (IsMessengerProfile(path))
        return DatStore::Open(path, busyTimeoutMs, codePage, status, error, access);
    return SqliteStore::Open(path, busyTimeoutMs, status, error, access);
}

std::unique_ptr<ProfileStore> OpenProfileFor(const std::string& path, const ProfileRun& run, OpenStatus* status,
                                             std::string* error)
{
    if (IsMessengerProfile(path)) {
        // The messenger's profile keeps nothing of quorbel's: a run that
        // changes only the plug-in's bookkeeping reads it, one for contacts
        // keeps its contacts and groups alone, and the code page is kept
        // in quorbel's own configuration.
        const bool writes = run.changes == Changes::Contacts || run.changes == Changes::Settings;
        DatRun how;
        how.pluginsOwnKept = run.changes == Changes::Settings;
        how.codePageGiven = run.codePage != 0;
        const int codePage = run.codePage != 0 ? run.codePage : KeptCodePage(path);
        return DatStore::Open(path, run.busyTimeoutMs, codePage, status, error,
                              writes ? Access::ReadWrite : Access::ReadOnly, how);
    }
    // A quorbel profile keeps whatever a run writes, what the plug-in's start
    // writes in a listing too, where it can be written.
    return SqliteStore::Open(path, run.busyTimeoutMs, status, error,
                             run.changes == Changes::Nothing ? Access::Showing : Access::ReadWrite,
                             run.changes == Changes::Bookkeeping);
}

std::string OwnFileAt(const std::string& profilePath, const std::string& target)
{
    if (IsMessengerProfile(profilePath))
        return DatStore::OwnFileAt(profilePath, target);
    return SqliteStore::OwnFileAt(profilePath, target);
}

}  // namespace devhost::profile
