// A program that holds a file open until it is killed.
#include "tests/support/file_holder.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace testing_support {

namespace {

// The kernel ends comm with a newline, which is cut off here. An empty read is returned as it is,
// since size() - 1 would wrap around.
std::string CommOf(pid_t pid)
{
    std::string comm = ReadFileBytes("/proc/" + std::to_string(pid) + "/comm");
    return comm.empty() ? comm : comm.substr(0, comm.size() - 1);
}

// Whether /proc/locks shows a lease of the file with that inode being broken.
bool LeaseBreaking(ino_t inode)
{
    const std::string locks = ReadFileBytes("/proc/locks");
    // The colon and the space pin the whole number: inode 12 gives ":12 ", which matches neither
    // ":123 " nor ":312 ".
    const std::string number = ":" + std::to_string(static_cast<unsigned long long>(inode)) + " ";
    for (size_t at = 0; at < locks.size();) {
        size_t end = locks.find('\n', at);
        if (end == std::string::npos)
            end = locks.size();
        const std::string line = locks.substr(at, end - at);
        if (line.find("LEASE") != std::string::npos && line.find("BREAK") != std::string::npos &&
            line.find(number) != std::string::npos)
            return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

Opener::Opener(const std::string& path, const std::string& appended)
{
    struct stat st;
    // Taken before the fork, so that DoneOrWaiting can look for the file's lease while the child
    // is still stuck in open.
    if (stat(path.c_str(), &st) == 0)
        inode_ = st.st_ino;
    pid_ = fork();
    if (pid_ == 0) {
        // Without O_CREAT a missing file ends the child with 1. Only the child blocks here on a
        // lease, so the test can go on and give it back.
        int fd = open(path.c_str(), (appended.empty() ? O_RDONLY : O_WRONLY | O_APPEND) | O_CLOEXEC);
        if (fd < 0)
            _exit(1);
        if (!appended.empty() && write(fd, appended.data(), appended.size()) != static_cast<ssize_t>(appended.size()))
            _exit(1);
        _exit(close(fd) == 0 ? 0 : 1);
    }
}

bool Opener::DoneOrWaiting(double seconds)
{
    for (double waited = 0; waited < seconds; waited += 0.005) {
        // A child can be reaped only once, so ended_ and status_ keep the outcome for Finished and
        // the destructor.
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        if (ended_ || LeaseBreaking(inode_))
            return true;
        usleep(5000);
    }
    return false;
}

bool Opener::Finished(double seconds)
{
    for (double waited = 0; !ended_ && waited < seconds; waited += 0.005) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        else
            usleep(5000);
    }
    // An opener still running, killed by a signal or ended with 1 counts as not finished.
    return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

Opener::~Opener()
{
    // Once reaped, the pid may belong to another process, so it must not be signalled.
    if (!ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// For OtherProgram, name must fit the 15 characters the kernel keeps in comm, or the comparison
// below never matches.
Holder::Holder(const std::string& path, const char* name, Hold how)
{
    std::string program;
    if (how == Hold::OtherProgram) {
        std::string folder = testing::TempDir() + "/holder-programs";
        std::filesystem::create_directories(folder);
        program = folder + "/" + name;
        std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
    }
    int ready[2];
    if (pipe(ready) != 0)
        abort();
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        prctl(PR_SET_NAME, name);
        int fd = open(path.c_str(), O_RDWR);
        if (fd < 0)
            _exit(1);
        if (how == Hold::MappedOnly) {
            struct stat st;
            fstat(fd, &st);
            if (mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED)
                _exit(1);
            // The mapping outlives the descriptor, so the file stays in use without showing among
            // the process's open files.
            close(fd);
        }
        if (how == Hold::OtherProgram) {
            // This end would survive the exec and leave the parent's read waiting; closed, it
            // gives end of file and the parent goes on to poll.
            close(ready[1]);
            dup2(fd, 0);
            execl(program.c_str(), name, "1000", static_cast<char*>(nullptr));
            _exit(1);
        }
        if (write(ready[1], "!", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    // With the parent's own copy open, a child that failed before writing its byte would leave the
    // read below hanging.
    close(ready[1]);
    char c = 0;
    ready_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    // The other program is there once its exec is done: it has its name,
    // and its open files can be looked at (not while it is in the exec).
    struct stat file;
    stat(path.c_str(), &file);
    const std::string fd0 = "/proc/" + std::to_string(pid_) + "/fd/0";
    // Up to 500 looks 10 ms apart, about 5 seconds. Name and inode are both checked, as descriptor
    // 0 alone could be seen before the exec.
    for (int i = 0; how == Hold::OtherProgram && i < 500 && !ready_; ++i) {
        struct stat held;
        ready_ = CommOf(pid_) == name && stat(fd0.c_str(), &held) == 0 && held.st_ino == file.st_ino;
        if (!ready_)
            usleep(10000);
    }
    if (how == Hold::OtherProgram)
        usleep(20000);
}

Holder::~Holder()
{
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support
