// A profile's path looked at before either store opens it.
#include "devhost/profile/profile_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace devhost::profile {

// Each call starts from a cleared result, so nothing of an earlier look carries over; why is
// written only when the answer is false.
bool LookAtProfileFile(const std::string& path, bool writing, ProfileFile* out, Refusal* why)
{
    *out = ProfileFile{};
    // stat follows links: a link is judged by the file it leads to, and one that leads nowhere
    // counts as missing.
    if (stat(path.c_str(), &out->st) != 0) {
        // Only ENOENT means missing. Any other error, such as EACCES on a folder of the path, is
        // refused even for writing, or a profile that cannot be seen would pass for a new one.
        if (errno != ENOENT) {
            *why = {OpenStatus::Failed, "cannot open the profile " + path + ": " + strerror(errno)};
            return false;
        }
        if (!writing) {
            *why = {OpenStatus::Failed, "there is no profile " + path};
            return false;
        }
        out->fresh = true;
        return true;
    }
    out->exists = true;
    if (S_ISDIR(out->st.st_mode)) {
        *why = {OpenStatus::NotAProfile, "the profile " + path + " is a folder, not a profile file"};
        return false;
    }
    if (!S_ISREG(out->st.st_mode)) {
        *why = {OpenStatus::NotAProfile, path + " is not a regular file, so not a profile" + LeftAsItIs};
        return false;
    }
    if (out->st.st_size == 0) {
        if (!writing) {
            *why = {OpenStatus::Failed,
                    "the profile " + path + " is empty: it holds no profile yet; import or add makes one there"};
            return false;
        }
        // Here exists and fresh are both true, while a missing file sets fresh alone.
        out->fresh = true;
    }
    return true;
}

bool RefuseUnwritable(const std::string& path, bool exists, const std::string& folder, Refusal* why)
{
    // A missing file is not asked about: access would fail with ENOENT and refuse every new
    // profile.
    if (exists && access(path.c_str(), W_OK) != 0) {
        *why = {OpenStatus::ReadOnly,
                "the profile " + path + " is read-only: the file cannot be written (" + strerror(errno) + ")"};
        return false;
    }
    // Making a file in a folder takes both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *why = {OpenStatus::ReadOnly, "the profile " + path + " is read-only: its folder " + folder +
                                          " cannot be written, so no change could be kept (" + strerror(errno) + ")"};
        return false;
    }
    return true;
}

}  // namespace devhost::profile
