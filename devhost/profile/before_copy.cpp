// The copy of a profile from before quorbel's last change, and undo.
//
// The record, in quorbel's own configuration, is one line per profile: the
// device, inode, size and modification time (in nanoseconds) of the profile
// right after the change, a tab, the profile's full path. Any other write of
// the profile (the messenger's, in place; another program's) moves its time
// or its size, and a replaced file has another inode: then the profile no
// longer is what the copy was taken back from, and undo is refused.
#include "devhost/profile/before_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "devhost/profile/config_file.h"
#include "devhost/profile/paths.h"
#include "devhost/profile/profile_store.h"

namespace devhost::profile {

namespace {

constexpr char CopySuffix[] = ".before-last-change";

// The file the profile at path really is: whole, every link followed.
std::string TargetOf(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return ec ? path : full.string();
}

std::string NameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What is set aside during a run, hidden beside the profile until it
// becomes the copy.
std::string AsidePrefix(const std::string& target)
{
    return "." + NameOf(target) + CopySuffix + "-";
}

struct State {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool made = false;           // the change made the profile: there was none before it
};

bool StateOf(const std::string& path, State* out)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    *out = {st.st_dev, st.st_ino, st.st_size,
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    return true;
}

bool Same(const State& a, const State& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtimeNs == b.mtimeNs;
}

std::string Line(const State& s, const std::string& key)
{
    std::ostringstream line;
    line << static_cast<unsigned long long>(s.device) << ' ' << static_cast<unsigned long long>(s.inode) << ' '
         << static_cast<long long>(s.size) << ' ' << s.mtimeNs << (s.made ? " made" : "") << '\t' << key;
    return line.str();
}

bool IsLineOf(const std::string& line, const std::string& key)
{
    size_t tab = line.find('\t');
    return tab != std::string::npos && line.compare(tab + 1, std::string::npos, key) == 0;
}

// The state recorded for the profile whose target is key; false when none is.
bool Recorded(const std::string& key, State* out)
{
    std::ifstream in(LastChangesPath());
    std::string line;
    while (std::getline(in, line)) {
        if (!IsLineOf(line, key))
            continue;
        unsigned long long device = 0, inode = 0;
        long long size = 0, mtime = 0;
        if (sscanf(line.c_str(), "%llu %llu %lld %lld", &device, &inode, &size, &mtime) != 4)
            return false;
        const bool made = line.find(" made\t") != std::string::npos;
        *out = {static_cast<dev_t>(device), static_cast<ino_t>(inode), static_cast<off_t>(size), mtime, made};
        return true;
    }
    return false;
}

// Records state for key, or takes its record away when state is null. The
// records of profiles that are gone go too, so that the file keeps no more
// lines than there are profiles.
bool Record(const std::string& key, const State* state)
{
    const std::string file = LastChangesPath();
    if (file.empty())
        return false;
    return RewriteConfigFile(file, [&](const std::string& held) {
        std::ostringstream kept;
        std::istringstream in(held);
        std::string line;
        struct stat st;
        while (std::getline(in, line)) {
            size_t tab = line.find('\t');
            if (tab != std::string::npos && !IsLineOf(line, key) && stat(line.c_str() + tab + 1, &st) == 0)
                kept << line << '\n';
        }
        if (state != nullptr)
            kept << Line(*state, key) << '\n';
        return kept.str();
    });
}

void SyncFolder(const std::string& folder)
{
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

// An SQLite database is changed in place: it needs a copy of its bytes. The
// messenger's profile is replaced whole by every change, so the file as it
// is now stays as it is under a second name.
bool ChangedInPlace(const std::string& target)
{
    char head[16] = {};
    FILE* f = fopen(target.c_str(), "rb");
    if (f == nullptr)
        return false;
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    return n == sizeof head && memcmp(head, "SQLite format 3", sizeof head) == 0;
}

bool CopyBytes(int from, int to)
{
    for (;;) {
        ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n < 0)
            break;
    }
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
        return false;
    // Where the system cannot copy between these files itself.
    if (lseek(from, 0, SEEK_SET) != 0 || ftruncate(to, 0) != 0 || lseek(to, 0, SEEK_SET) != 0)
        return false;
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (;;) {
        ssize_t n = read(from, buffer.get(), 1 << 20);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer.get() + done, static_cast<size_t>(n - done));
            if (w < 0)
                return false;
            done += w;
        }
    }
}

// Sets the file at target aside as aside: a copy, with the profile's owner,
// group and mode, or a second name. Empty, or why it could not be.
std::string SetAside(const std::string& target, const std::string& folder, std::string* aside)
{
    std::string pattern = folder + "/" + AsidePrefix(target) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int out = mkstemp(name.data());
    if (out < 0)
        return strerror(errno);
    *aside = name.data();
    if (!ChangedInPlace(target)) {
        close(out);
        unlink(aside->c_str());
        if (link(target.c_str(), aside->c_str()) == 0)
            return "";
        // No second name on this file system: a copy then.
        out = open(aside->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0)
            return strerror(errno);
    }
    int in = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    std::string why;
    if (in < 0 || fstat(in, &st) != 0)
        why = strerror(errno);
    else if (!CopyBytes(in, out))
        why = strerror(errno);
    else if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(out, st.st_uid, st.st_gid) != 0)
        why = std::string("it cannot be given the profile's owner and group: ") + strerror(errno);
    else if (fchmod(out, st.st_mode & 07777) != 0 || fsync(out) != 0)
        why = strerror(errno);
    if (in >= 0)
        close(in);
    close(out);
    if (!why.empty()) {
        unlink(aside->c_str());
        aside->clear();
    }
    return why;
}

// SetAside in a child process. SQLite's locks on the profile belong to the
// process, and it loses them all as soon as it closes any descriptor of that
// file, as reading the file for its copy would; a child's descriptors are its
// own, and so are its locks (it has none).
std::string SetAsideApart(const std::string& target, const std::string& folder, std::string* aside)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return strerror(errno);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return strerror(errno);
    }
    if (pid == 0) {
        close(fds[0]);
        std::string made;
        std::string why = SetAside(target, folder, &made);
        std::string said = why.empty() ? "+" + made : "-" + why;
        for (size_t done = 0; done < said.size();) {
            ssize_t n = write(fds[1], said.data() + done, said.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string said;
    char buffer[512];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (said.empty())
        return "the process that copies it ended early";
    if (said[0] == '-')
        return said.substr(1);
    *aside = said.substr(1);
    return "";
}

// What a run that was killed set aside: none runs now, since the caller
// holds the profile's lock.
void RemoveLeftAside(const std::string& target, const std::string& folder)
{
    const std::string prefix = AsidePrefix(target);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (struct dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

}  // namespace

std::string BeforeCopyPath(const std::string& path)
{
    return TargetOf(path) + CopySuffix;
}

std::string LastChangesPath()
{
    const std::string base = UserFolder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? "" : base + "/quorbel/last-changes";
}

BeforeCopy::~BeforeCopy()
{
    if (!aside_.empty())
        unlink(aside_.c_str());
}

void BeforeCopy::BeginNew(const std::string& path)
{
    path_ = path;
    target_ = TargetOf(path);
    made_ = true;
}

bool BeforeCopy::Begin(const std::string& path, bool keep, std::string* warning)
{
    path_ = path;
    target_ = TargetOf(path);
    State now;
    if (!StateOf(target_, &now)) {
        target_.clear();
        return true;
    }
    device_ = now.device;
    inode_ = now.inode;
    size_ = now.size;
    mtimeNs_ = now.mtimeNs;
    State recorded;
    recorded_ = Recorded(target_, &recorded) && Same(recorded, now);
    recordedMade_ = recorded_ && recorded.made;
    keep_ = keep;
    if (!keep)
        return true;
    const std::string folder = FolderOf(target_);
    RemoveLeftAside(target_, folder);
    std::string why = SetAsideApart(target_, folder, &aside_);
    if (why.empty())
        return true;
    *warning = "no copy of " + path + " as it is now could be kept beside it (" + why +
               "), so 'quorbel undo' cannot take this run's changes back";
    return false;
}

std::string BeforeCopy::Finish()
{
    if (target_.empty())
        return "";
    if (made_) {
        State now;
        if (StateOf(target_, &now)) {
            now.made = true;
            Record(target_, &now);
        }
        return "";
    }
    State before = {device_, inode_, size_, mtimeNs_};
    State now;
    const bool changed = StateOf(target_, &now) && !Same(before, now);
    const std::string copy = target_ + CopySuffix;
    std::string note;
    if (keep_ && changed && !aside_.empty()) {
        if (rename(aside_.c_str(), copy.c_str()) != 0) {
            note = "the copy of " + path_ + " from before this run could not be kept as " + copy + " (" +
                   strerror(errno) + "), so 'quorbel undo' cannot take this run's changes back";
            unlink(aside_.c_str());
            unlink(copy.c_str());
            Record(target_, nullptr);
        } else {
            SyncFolder(FolderOf(target_));
            if (!Record(target_, &now))
                note = "the copy of " + path_ + " from before this run is " + copy + ", but " +
                       (LastChangesPath().empty() ? std::string("neither XDG_CONFIG_HOME nor HOME is set")
                                                  : "it cannot be noted in " + LastChangesPath()) +
                       ", so 'quorbel undo' will refuse it";
        }
        aside_.clear();
        return note;
    }
    if (!aside_.empty()) {
        unlink(aside_.c_str());
        aside_.clear();
    }
    if (keep_ && changed) {
        // Changed with nothing set aside: the copy there is from before an
        // earlier change, and undo would lose this one.
        unlink(copy.c_str());
        Record(target_, nullptr);
    } else if (changed && recorded_) {
        // Only the plug-in's bookkeeping changed: the copy still stands for
        // the last change of contacts or settings.
        now.made = recordedMade_;
        Record(target_, &now);
    }
    return note;
}

UndoOutcome Undo(const std::string& path, int busyTimeoutMs)
{
    const std::string target = TargetOf(path);
    const std::string copy = target + CopySuffix;
    const std::string left = "; nothing was undone";
    struct stat st;
    State recorded, now;
    if (Recorded(target, &recorded) && recorded.made && StateOf(target, &now) && Same(recorded, now))
        return {1, "there was no profile at " + path + " before quorbel's last change, which made it, so there is "
                       "no earlier profile to put back: remove " + path + " to go back to none" + left};
    if (lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {1, "there is no copy of " + path + " from before a change by quorbel (" + copy +
                       "), so there is nothing to undo"};
    if (stat(target.c_str(), &st) != 0)
        return {1, "there is no profile at " + path + left + "; the copy from before its last change is " + copy};
    // Under the profile's lock, and never while another program has it open.
    OpenStatus status;
    std::string error;
    std::unique_ptr<ProfileStore> store = OpenProfileFor(path, {Changes::Settings, 0, busyTimeoutMs}, &status, &error);
    if (store == nullptr)
        return {1, error + left};
    if (!Recorded(target, &recorded))
        return {1, "cannot tell whether " + path + " has changed since quorbel's last change to it: " +
                       (LastChangesPath().empty() ? std::string("neither XDG_CONFIG_HOME nor HOME is set")
                                                  : LastChangesPath() + " holds no note of that change") +
                       left + "; the copy from before it is " + copy};
    if (!StateOf(target, &now) || !Same(recorded, now))
        return {1, path + " has changed since quorbel's last change to it (another program wrote to it: the "
                          "messenger, perhaps), and putting back the copy from before that change would lose what "
                          "was written since" + left + "; the copy is " + copy};
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) && chown(copy.c_str(), st.st_uid, st.st_gid) != 0)
        return {1, "the copy " + copy + " cannot be given the profile's owner and group (" + strerror(errno) + ")" +
                       left};
    if (chmod(copy.c_str(), st.st_mode & 07777) != 0 || rename(copy.c_str(), target.c_str()) != 0)
        return {1, "cannot put " + copy + " in the place of " + path + " (" + strerror(errno) + ")" + left};
    SyncFolder(FolderOf(target));
    Record(target, nullptr);
    store->Close();
    return {0, path + " is back as it was before quorbel's last change to it"};
}

}  // namespace devhost::profile
