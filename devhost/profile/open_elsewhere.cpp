// The other programs that have a profile open, found under /proc.
#include "devhost/profile/open_elsewhere.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "devhost/profile/write_lease.h"

namespace devhost::profile {

namespace {

// Picks the process directories out of /proc and the descriptors out of a process's fd directory;
// entries such as "self", "." and ".." fail on their first character that is no digit.
bool IsNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (!isdigit(static_cast<unsigned char>(*name)))
            return false;
    return true;
}

// What a file under /proc holds, as far as it can be read: a process that
// ends while it is looked at fails the read (ESRCH), which a stream would
// throw for, and leaves what was read before.
std::string ReadSmallFile(const std::string& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    // Ends at the end of the file (0) as well as on an error (-1), so callers cannot tell a short
    // text from a failed read and must cope with either.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The program's name: its command name, or, where the system cut that short
// (15 characters), the last part of the name it was started by.
std::string ProgramName(const std::string& proc)
{
    std::string comm = ReadSmallFile(proc + "/comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0'))
        comm.pop_back();
    // A process started as /opt/long-program-name has the command name "long-program-na", 15
    // characters. The last part of its first argument is longer and starts with those characters,
    // so the full name is given.
    if (comm.size() >= 15) {
        std::string cmdline = ReadSmallFile(proc + "/cmdline");
        std::string first = cmdline.substr(0, cmdline.find('\0'));
        // Windows programs run under Wine may be started by a path with backslashes, so both
        // separators count.
        size_t slash = first.find_last_of("/\\");
        std::string base = slash == std::string::npos ? first : first.substr(slash + 1);
        // A process can put anything in its arguments, and a script's first one may be its
        // interpreter. A name that does not continue the command name is therefore not used.
        if (base.size() > comm.size() && base.compare(0, comm.size(), comm) == 0)
            return base;
    }
    return comm.empty() ? "an unnamed program" : comm;
}

// Compares the start alone, so that a name such as "wineserver64" matches too.
bool IsWineServer(const FileHolder& h)
{
    return h.program.rfind("wineserver", 0) == 0;
}

// An inode number is unique within one device only, so both must agree.
bool SameFile(const struct stat& st, dev_t device, ino_t inode)
{
    return st.st_dev == device && st.st_ino == inode;
}

// Whether one of the process's open files is the file; -1 when its open
// files cannot be read, and why in *error.
int HoldsOpen(const std::string& proc, dev_t device, ino_t inode, int* error)
{
    DIR* fds = opendir((proc + "/fd").c_str());
    // The caller needs the reason: EACCES means a process that may hold the file unseen, while
    // other errors make it pass the process over.
    if (fds == nullptr) {
        *error = errno;
        return -1;
    }
    int held = 0;
    while (const dirent* e = readdir(fds)) {
        struct stat st;
        // The entries are links, and flags of 0 follow them to the open file itself, so a file
        // renamed since it was opened is still recognised. A descriptor closed meanwhile fails the
        // call and is passed over.
        if (IsNumber(e->d_name) && fstatat(dirfd(fds), e->d_name, &st, 0) == 0 && SameFile(st, device, inode)) {
            held = 1;
            break;
        }
    }
    closedir(fds);
    return held;
}

// Whether the process has the file mapped: a mapping outlives the file's
// handle.
bool HoldsMapped(const std::string& proc, dev_t device, ino_t inode)
{
    FILE* maps = fopen((proc + "/maps").c_str(), "re");
    // Unreadable mappings count as none.
    if (maps == nullptr)
        return false;
    char line[4096];
    bool held = false;
    // Most lines map other files: only those that carry the inode's number are read.
    const std::string number = " " + std::to_string(static_cast<unsigned long long>(inode)) + " ";
    while (!held && fgets(line, sizeof line, maps) != nullptr) {
        unsigned major = 0, minor = 0;
        unsigned long long ino = 0;
        // From "7f00-7f10 r--s 00000000 08:01 1234 /a" the scan skips three fields and reads 8, 1
        // and 1234, the device numbers being hexadecimal. The search for the number is a mere
        // filter, as it could also match within a path, so the parsed inode and device decide.
        if (strstr(line, number.c_str()) != nullptr &&
            sscanf(line, "%*s %*s %*s %x:%x %llu", &major, &minor, &ino) == 3)
            held = ino == inode && makedev(major, minor) == device;
    }
    fclose(maps);
    return held;
}

std::string UserName(uid_t uid)
{
    // An id without an account gives "with the id 1001", worded to follow "its owner" in the
    // messages.
    const struct passwd* p = getpwuid(uid);
    return p != nullptr ? p->pw_name : "with the id " + std::to_string(uid);
}

std::string Listed(const std::vector<FileHolder>& holders)
{
    std::string text;
    // Three holders read "a (process 5), in b (process 7) and in c (process 9)"; the callers write
    // the first "in".
    for (size_t i = 0; i < holders.size(); ++i) {
        if (i > 0)
            text += i + 1 == holders.size() ? " and in " : ", in ";
        text += holders[i].program + " (process " + std::to_string(holders[i].pid) + ")";
    }
    return text;
}

std::string ListedUnseen(const std::vector<FileHolder>& unseen)
{
    // Keeps the message short: five programs give three names and "and 2 more".
    constexpr size_t Named = 3;
    std::string text;
    for (size_t i = 0; i < unseen.size() && i < Named; ++i)
        text += (i == 0 ? "" : ", ") + unseen[i].program + " (process " + std::to_string(unseen[i].pid) + ")";
    if (unseen.size() > Named)
        text += " and " + std::to_string(unseen.size() - Named) + " more";
    return text;
}

// Kernel threads have no open files of their own, and nobody can close them.
bool IsKernelThread(const std::string& proc)
{
    constexpr unsigned long KernelThreadFlag = 0x00200000;   // PF_KTHREAD
    const std::string stat = ReadSmallFile(proc + "/stat");
    // The name stands in parentheses and may itself hold spaces and parentheses, so the fields are
    // counted from the last closing one.
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return false;
    unsigned long flags = 0;
    // After the name: state, parent, group, session, terminal, its group, flags.
    if (sscanf(stat.c_str() + name + 1, " %*c %*d %*d %*d %*d %*d %lu", &flags) != 1)
        return false;
    return (flags & KernelThreadFlag) != 0;
}

// Whether this process runs in a process namespace below another (a
// sandbox): /proc then shows only the processes of its own.
bool InOwnProcessNamespace()
{
    const std::string status = ReadSmallFile("/proc/self/status");
    const size_t line = status.find("\nNSpid:");
    if (line == std::string::npos)
        return false;
    // The text searched for has seven characters, and the eighth skipped is the tab after it. What
    // remains, up to the line's end, is the ids: "4242\t7" counts as two.
    const std::string ids = status.substr(line + 8, status.find('\n', line + 1) - line - 8);
    int count = 0;
    for (size_t i = 0; i < ids.size();) {
        while (i < ids.size() && isspace(static_cast<unsigned char>(ids[i])))
            ++i;
        if (i < ids.size())
            ++count;
        while (i < ids.size() && !isspace(static_cast<unsigned char>(ids[i])))
            ++i;
    }
    return count > 1;
}

// The answer the lease gave once, for the reading notice.
struct {
    // Room for one file: a later note replaces the earlier one. Until the first note, known keeps
    // the zeros below from being compared with a real file.
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
} openNowhereElse;

// Leaves found and owner untouched when it returns false.
bool Search(const std::string& path, HolderSearch* found, uid_t* owner)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    *owner = st.st_uid;
    *found = FindFileHolders(st.st_dev, st.st_ino, st.st_uid);
    return true;
}

}  // namespace

// Walks /proc once and sorts the processes: holders have the file open or mapped, and unseen are
// those whose open files could not be read and which matter to the question. Processes that end
// during the walk drop out.
HolderSearch FindFileHolders(dev_t device, ino_t inode, uid_t owner, bool everyone)
{
    HolderSearch found;
    struct stat self;
    // Following the link gives the executable's own device and inode, which recognise another run
    // whatever path it was started by. If this fails, other runs are treated like any program.
    const bool knowSelf = stat("/proc/self/exe", &self) == 0;
    const std::string me = std::to_string(getpid());
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* e = readdir(proc)) {
        if (!IsNumber(e->d_name) || me == e->d_name)
            continue;
        std::string dir = std::string("/proc/") + e->d_name;
        struct stat exe;
        if (knowSelf && stat((dir + "/exe").c_str(), &exe) == 0 && SameFile(exe, self.st_dev, self.st_ino))
            continue;   // another run of this program: the profile's lock keeps it apart
        FileHolder h{atoi(e->d_name), ""};
        int error = 0;
        int held = HoldsOpen(dir, device, inode, &error);
        if (held < 0) {
            struct stat process;
            // Without EACCES the process has most likely ended, and one whose directory is gone
            // has no owner left to judge by.
            if (error != EACCES || stat(dir.c_str(), &process) != 0)
                continue;
            // Say the file belongs to user 1000 and this run to 1001: an unreadable process of
            // 1000 is reported, and one of 1002 only when everyone is set. When this run is the
            // owner's, its unreadable processes are reported only with everyone.
            const bool owners = process.st_uid == owner && owner != geteuid();
            if ((owners || everyone) && !IsKernelThread(dir)) {
                h.program = ProgramName(dir);
                found.unseen.push_back(h);
                found.unseenOfOthers = found.unseenOfOthers || process.st_uid != owner;
            }
            continue;
        }
        // The mappings are read only if no descriptor matched, since that search is the longer
        // one.
        if (held == 0 && !HoldsMapped(dir, device, inode))
            continue;
        h.program = ProgramName(dir);
        found.holders.push_back(h);
    }
    closedir(proc);
    // The directory's order is not fixed; sorting keeps the messages steady from run to run.
    auto byPid = [](const FileHolder& a, const FileHolder& b) { return a.pid < b.pid; };
    std::sort(found.holders.begin(), found.holders.end(), byPid);
    std::sort(found.unseen.begin(), found.unseen.end(), byPid);
    // Wine's server holds files open on behalf of the programs it serves, and the user closes
    // those. It is dropped only beside another holder, so the list never becomes empty here.
    if (std::any_of(found.holders.begin(), found.holders.end(), [](const FileHolder& h) { return !IsWineServer(h); }))
        found.holders.erase(std::remove_if(found.holders.begin(), found.holders.end(), IsWineServer),
                            found.holders.end());
    return found;
}

// An empty answer means no reason against writing was found. With a descriptor the lease decides
// and /proc supplies the names; with a negative fd, /proc alone is asked.
std::string WhyNotWritable(const std::string& path, int fd)
{
    struct stat st;
    // The descriptor is preferred to the path, which may name another file by now.
    if (fd >= 0 ? fstat(fd, &st) != 0 : stat(path.c_str(), &st) != 0)
        return "";
    if (fd >= 0) {
        int error = 0;
        switch (OpenElsewhereByLease(fd, &error)) {
        case LeaseAnswer::Taken: return "";
        case LeaseAnswer::HeldElsewhere: {
            // The lease has already settled that someone holds the file, so a search that finds no
            // name still ends in a refusal.
            std::string named = NamedHolders(path, st);
            return named.empty() ? UnnamedHolder(path, st) : named;
        }
        case LeaseAnswer::Unavailable: return WhyNotWritableUnleased(path, st, error);
        }
    }
    // A known holder is reported before the unseen ones, because it is a definite answer.
    HolderSearch found = FindFileHolders(st.st_dev, st.st_ino, st.st_uid);
    if (!found.holders.empty())
        return "the profile " + path + " is open in " + Listed(found.holders) + "; close it there first";
    if (!found.unseen.empty())
        return "cannot tell whether the profile " + path + " is open in another program: the open files of " +
               ListedUnseen(found.unseen) + ", programs of its owner " + UserName(st.st_uid) +
               ", cannot be read; close them first, or run quorbel as " + UserName(st.st_uid);
    return "";
}

// The search goes by st, and path serves the message alone. Programs that could not be looked into
// are left out here.
std::string NamedHolders(const std::string& path, const struct stat& st)
{
    HolderSearch found = FindFileHolders(st.st_dev, st.st_ino, st.st_uid);
    if (found.holders.empty())
        return "";
    return "the profile " + path + " is open in " + Listed(found.holders) + "; close it there first";
}

std::string UnnamedHolder(const std::string& path, const struct stat&)
{
    return "the profile " + path + " is open in another program, one whose open files this run cannot read; "
           "close it first";
}

std::string WhyNotWritableUnleased(const std::string& path, const struct stat& st, int leaseError)
{
    const std::string noLease = "this run cannot take the file's lease (" + std::string(strerror(leaseError)) + ")";
    // Asked before the search, because this answer needs none.
    if (InOwnProcessNamespace())
        return "cannot tell whether the profile " + path + " is open in another program: " + noLease +
               ", and it runs in a sandbox that shows it only the sandbox's programs; run quorbel outside it";
    // With no lease to tell of a holder, unreadable programs of other users count as well, hence
    // everyone is set.
    HolderSearch found = FindFileHolders(st.st_dev, st.st_ino, st.st_uid, true);
    if (!found.holders.empty())
        return "the profile " + path + " is open in " + Listed(found.holders) + "; close it there first";
    if (found.unseen.empty())
        return "";
    // When all the unseen programs are the owner's, naming them helps, as the user can close them.
    // Otherwise they may be many, so the last message gives their number.
    if (!found.unseenOfOthers)
        return "cannot tell whether the profile " + path + " is open in another program: the open files of " +
               ListedUnseen(found.unseen) + ", programs of its owner " + UserName(st.st_uid) +
               ", cannot be read; close them first, or run quorbel as " + UserName(st.st_uid);
    return "cannot tell whether the profile " + path + " is open in another program: " + noLease +
           ", and the open files of " + std::to_string(found.unseen.size()) + " program" +
           (found.unseen.size() == 1 ? "" : "s") + " of other users cannot be read; run quorbel as " +
           UserName(st.st_uid) + ", the profile's owner";
}

// Keeps the file's identity and not its path, so that a new file put in the same place does not
// inherit the answer.
void NoteOpenNowhereElse(dev_t device, ino_t inode)
{
    openNowhereElse.known = true;
    openNowhereElse.device = device;
    openNowhereElse.inode = inode;
}

std::string ReadingNotice(const std::string& path)
{
    struct stat st;
    // The path is looked up afresh: if it now leads to another file, the noted answer does not
    // apply and the search below is made.
    if (openNowhereElse.known && stat(path.c_str(), &st) == 0 && SameFile(st, openNowhereElse.device, openNowhereElse.inode))
        return "";
    HolderSearch found;
    uid_t owner = 0;
    // A path that cannot be looked up gives no notice; reporting that is left to the caller.
    if (!Search(path, &found, &owner))
        return "";
    if (!found.holders.empty())
        return "the profile " + path + " is open in " + Listed(found.holders) +
               ", which may hold newer data than the file shows";
    if (!found.unseen.empty())
        return "cannot tell whether the profile " + path + " is open in another program: the open files of " +
               ListedUnseen(found.unseen) + ", programs of its owner " + UserName(owner) +
               ", cannot be read; one of them may hold newer data than the file shows";
    return "";
}

}  // namespace devhost::profile
