// A file's folder, and the user's folders.
#include "devhost/profile/paths.h"

#include <cstdlib>
#include <filesystem>

namespace devhost::profile {

std::string FolderOf(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

std::string UserFolder(const char* variable, const char* underHome)
{
    // A relative value is passed over, as the base directories' rules ask.
    const char* set = getenv(variable);
    if (set != nullptr && set[0] == '/')
        return set;
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return "";
    return std::string(home) + "/" + underHome;
}

}  // namespace devhost::profile
