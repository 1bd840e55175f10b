// GetFullPathNameA over POSIX: the absolute path, symbolic links followed.
#include "win32/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/last_error.h"

namespace {

constexpr int MostLinks = 40;   // as the kernel's own limit, so a loop ends

bool InProcessFolder(const std::string& folder)
{
    return folder.compare(0, 6, "/proc/") == 0;
}

// N when folder/name is /proc/PID/fd/N of this process, else -1.
int OwnDescriptor(const std::string& folder, const std::string& name)
{
    if (folder != "/proc/" + std::to_string(getpid()) + "/fd" || name.empty() ||
        name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9)
        return -1;
    return atoi(name.c_str());
}

}  // namespace

bool ResolvePath(const char* path, std::string* out, bool* stream, int* descriptor)
{
    *stream = false;
    *descriptor = -1;
    std::string at = path;
    if (at.empty()) {
        errno = ENOENT;
        return false;
    }
    if (at[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return false;
        at = std::string(cwd) + "/" + at;
    }
    for (int links = 0; links <= MostLinks; ++links) {
        size_t slash = at.find_last_of('/');
        std::string name = at.substr(slash + 1);
        char folder[PATH_MAX];
        if (realpath(slash == 0 ? "/" : at.substr(0, slash).c_str(), folder) == nullptr)
            return false;
        if (InProcessFolder(folder)) {
            *stream = true;
            *descriptor = OwnDescriptor(folder, name);
            *out = path;
            return true;
        }
        std::string whole = std::string(folder) + (strcmp(folder, "/") == 0 ? "" : "/") + name;
        struct stat st;
        if (name.empty() || name == "." || name == ".." || lstat(whole.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = whole;
            return true;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(whole.c_str(), link, sizeof link - 1);
        if (n < 0)
            return false;
        link[n] = '\0';
        at = link[0] == '/' ? std::string(link) : std::string(folder) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// Off Windows a symbolic link is followed to the file it names, the last one
// and a dangling one included: Windows XP has no links to follow, and a file
// put beside a link's own name could not take the place of what it names.
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart)
{
    std::string full;
    bool stream = false;
    int descriptor = -1;
    if (path == nullptr || !ResolvePath(path, &full, &stream, &descriptor)) {
        SetLastErrorFromErrno(path == nullptr ? EINVAL : errno == ENOENT ? ENOTDIR : errno);
        return 0;
    }
    if (full.size() >= size)
        return static_cast<DWORD>(full.size() + 1);
    memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart != nullptr) {
        char* slash = strrchr(buffer, '/');
        *filePart = slash != nullptr && slash[1] != '\0' ? slash + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}
