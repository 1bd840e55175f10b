// The profile's own files, told apart from the files a command may write.
#include "devhost/cli/targets.h"

#include <filesystem>
#include <sys/stat.h>

namespace quorbel_cli {

namespace {

namespace fs = std::filesystem;

constexpr int MaxLinksFollowed = 40;   // as the kernel follows at most

struct ProfileFile {
    const char* suffix;
    const char* name;
};
const ProfileFile ProfileFiles[] = {
    {"", "the profile itself"},
    {"-journal", "the profile's journal"},
    {"-wal", "the profile's WAL file"},
    {"-shm", "the profile's shared-memory file"},
};

// Where path leads: every symbolic link followed, also one that points at a
// file that does not exist yet, and the folders made canonical.
fs::path Resolved(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec)
        return fs::path(path).lexically_normal();
    for (int i = 0; i < MaxLinksFollowed && fs::is_symlink(fs::symlink_status(p, ec)); ++i) {
        fs::path to = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    fs::path canonical = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : canonical;
}

}  // namespace

std::string ProfileFileAt(const std::string& profilePath, const std::string& target)
{
    struct stat targetStat;
    bool targetExists = stat(target.c_str(), &targetStat) == 0;
    fs::path targetPlace = Resolved(target);
    // SQLite names the journal after the profile's file, not after a link to it.
    std::string profile = Resolved(profilePath).string();
    for (const ProfileFile& f : ProfileFiles) {
        std::string file = profile + f.suffix;
        struct stat fileStat;
        if (targetExists && stat(file.c_str(), &fileStat) == 0) {
            if (fileStat.st_dev == targetStat.st_dev && fileStat.st_ino == targetStat.st_ino)
                return f.name;
        } else if (targetPlace == fs::path(file)) {
            return f.name;
        }
    }
    return "";
}

}  // namespace quorbel_cli
