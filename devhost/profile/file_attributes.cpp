// A file's extended attributes, copied.
#include "devhost/profile/file_attributes.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <vector>

namespace devhost::profile {

namespace {

// Reads into out what ask gives, growing out while the file's list or value
// grows under the read.
template <typename Ask>
bool ReadGrowing(std::vector<char>* out, Ask ask)
{
    // Each round asks for the size, then reads. If the data grew in between, the read fails with
    // ERANGE and a new round asks again. After eight such rounds the call gives up with errno
    // still ERANGE, which the caller puts into its message.
    for (int tries = 0; tries < 8; ++tries) {
        ssize_t size = ask(nullptr, 0);
        if (size < 0)
            return false;
        out->resize(static_cast<size_t>(size));
        // A read into a buffer of size 0 would be taken as another question about the size, so an
        // empty list or value is answered here.
        if (size == 0)
            return true;
        ssize_t got = ask(out->data(), out->size());
        if (got >= 0) {
            // The data may have shrunk since its size was asked: 20 bytes promised and 12 read
            // leave 12.
            out->resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

}  // namespace

// Stops at the first failure, and the attributes set before it stay on the new file. Those that
// only the new file has are not removed.
bool CopyExtendedAttributes(int from, int to, std::string* why)
{
    std::vector<char> names;
    if (!ReadGrowing(&names, [from](char* b, size_t n) { return flistxattr(from, b, n); })) {
        if (errno == ENOTSUP)
            return true;   // the file system keeps none
        *why = std::string("the old profile's extended attributes cannot be read (") + strerror(errno) + ")";
        return false;
    }
    // The list is names that each end in a zero byte: for "user.a", "user.b" the first length is 6
    // and at moves from 0 to 7.
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const size_t length = strnlen(name, names.size() - at);
        at += length + 1;
        if (length == 0)
            continue;
        std::vector<char> value;
        if (!ReadGrowing(&value, [from, name](char* b, size_t n) { return fgetxattr(from, name, b, n); })) {
            if (errno == ENODATA)
                continue;   // removed meanwhile
            *why = std::string("its extended attribute ") + name + " cannot be read (" + strerror(errno) + ")";
            return false;
        }
        // Flags of 0 create the attribute or replace one already there.
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            *why = std::string("the new profile cannot be given the old one's extended attribute ") + name + " (" +
                   strerror(errno) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace devhost::profile
