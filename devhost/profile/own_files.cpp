// The files of a profile, found by the name, link or path that reaches them.
#include "devhost/profile/own_files.h"

#include <sys/stat.h>

namespace devhost::profile {

namespace {

namespace fs = std::filesystem;

constexpr int MaxLinksFollowed = 40;   // as the kernel follows at most

}  // namespace

fs::path ResolvedPlace(const std::string& path)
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

std::string SideFileAt(const std::string& profilePath, const std::string& target, const SideFile* files,
                       size_t count)
{
    struct stat targetStat;
    bool targetExists = stat(target.c_str(), &targetStat) == 0;
    fs::path targetPlace = ResolvedPlace(target);
    // A store names its side files after the profile's file, not after a link to it.
    std::string profile = ResolvedPlace(profilePath).string();
    for (size_t i = 0; i < count; ++i) {
        std::string file = profile + files[i].suffix;
        struct stat fileStat;
        if (targetExists && stat(file.c_str(), &fileStat) == 0) {
            if (fileStat.st_dev == targetStat.st_dev && fileStat.st_ino == targetStat.st_ino)
                return files[i].name;
        } else if (targetPlace == fs::path(file)) {
            return files[i].name;
        }
    }
    return "";
}

}  // namespace devhost::profile
