// The store a profile's file calls for.
#include "devhost/profile/profile_store.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devhost/profile/dat_format.h"
#include "devhost/profile/dat_store.h"
#include "devhost/profile/store.h"

namespace devhost::profile {

bool IsMessengerProfilePath(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size == 0)) {
        std::string name = path.size() >= 4 ? path.substr(path.size() - 4) : path;
        for (char& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return name == ".dat";
    }
    if (!S_ISREG(st.st_mode))
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char head[sizeof dat::Signature];
    bool same = read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                memcmp(head, dat::Signature, sizeof head) == 0;
    close(fd);
    return same;
}

std::unique_ptr<ProfileStore> OpenProfileStore(const std::string& path, int busyTimeoutMs, int codePage,
                                               OpenStatus* status, std::string* error, Access access)
{
    if (IsMessengerProfilePath(path))
        return DatStore::Open(path, busyTimeoutMs, codePage, status, error, access);
    return Store::Open(path, busyTimeoutMs, status, error, access);
}

}  // namespace devhost::profile
