// Rewriting quorbel's configuration files in turn with other runs.
#include "devhost/profile/config_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devhost/profile/paths.h"

namespace devhost::profile {

namespace {

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    // One write may take only part of the text; the next starts where it stopped.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool RewriteConfigFile(const std::string& file, const std::function<std::string(const std::string&)>& change)
{
    std::error_code ec;
    std::filesystem::create_directories(FolderOf(file), ec);
    if (ec)
        return false;
    // The lock has a file of its own because the rename below puts a new inode at file: a lock on
    // file itself would stay with the replaced one.
    const std::string lockPath = file + ".lock";
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return false;
    while (flock(lock, LOCK_EX) != 0)
        if (errno != EINTR) {
            close(lock);
            return false;
        }
    std::ostringstream held;
    {
        std::ifstream in(file, std::ios::binary);
        held << in.rdbuf();
    }
    const std::string text = change(held.str());
    // In the same folder, since rename cannot cross file systems.
    std::string tmp = file + ".XXXXXX";
    int out = mkstemp(tmp.data());
    bool written = out >= 0;
    if (written) {
        // The mode a file made by the user's programs gets, or the one the
        // file has.
        struct stat st;
        mode_t mode;
        if (stat(file.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            // umask can only be read by setting it, so it is put back at once; a mask of 022 gives
            // 0644.
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        written = WriteAll(out, text) && fchmod(out, mode) == 0;
        // close stands first in the condition so that out is closed even after a failed write.
        written = close(out) == 0 && written;
        written = written && rename(tmp.c_str(), file.c_str()) == 0;
        if (!written)
            unlink(tmp.c_str());
    }
    // Closing releases the lock, after the rename, so the next run reads the new text.
    close(lock);
    return written;
}

}  // namespace devhost::profile
