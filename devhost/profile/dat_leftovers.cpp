// The new profiles that killed runs left behind.
#include "devhost/profile/dat_leftovers.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devhost/profile/paths.h"

namespace devhost::profile {

namespace {

// Names, recognises and removes the temporary files written beside a profile. One prefix, derived
// from the target's file name, serves both the mkstemp pattern and the name test. Removal scans
// the target's folder and relies on flock to spare files still being written.
constexpr char Marker[] = ".quorbel-";
constexpr size_t UniqueChars = 6;   // mkstemp's XXXXXX

std::string PrefixOf(const std::string& target)
{
    return "." + std::filesystem::path(target).filename().string() + Marker;
}

}  // namespace

std::string LeftoverPattern(const std::string& target)
{
    return FolderOf(target) + "/" + PrefixOf(target) + std::string(UniqueChars, 'X');
}

bool IsLeftoverName(const std::string& target, const std::string& name)
{
    // For anna.dat the prefix is .anna.dat.quorbel-; of the six characters after it only the count
    // is checked.
    const std::string prefix = PrefixOf(target);
    return name.size() == prefix.size() + UniqueChars && name.compare(0, prefix.size(), prefix) == 0;
}

void RemoveLeftovers(const std::string& target)
{
    DIR* dir = opendir(FolderOf(target).c_str());
    if (dir == nullptr)
        return;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsLeftoverName(target, name))
            continue;
        // O_NONBLOCK keeps a FIFO of that name from stalling the open.
        int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        // A live writer's lock makes flock fail at once; the inode comparison catches a name moved
        // or replaced since the open.
        struct stat held, there;
        // Still the file that was locked, and nobody's link: removed.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            fstatat(dirfd(dir), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && held.st_ino == there.st_ino &&
            held.st_dev == there.st_dev)
            unlinkat(dirfd(dir), name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}

}  // namespace devhost::profile
