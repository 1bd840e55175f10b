// Another program that has a file open, as the messenger holds its profile
// while it runs: what a run must notice before it writes. POSIX only.
#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support {

// Open: the test's own process under another name; MappedOnly: the same,
// with the file only mapped, as the messenger's driver maps its profile;
// OtherProgram: another program (a copy of sleep under that name), for a
// test whose own process holds the store.
enum class Hold { Open, MappedOnly, OtherProgram };

// A program of that name that has path open until it is killed.
class Holder {
public:
    Holder(const std::string& path, const char* name, Hold how);
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// A program that opens a file once, as the messenger does when it starts
// while a run writes its profile: it appends what it is given (nothing: it
// only reads) and closes it. An open of a leased file waits for the lease.
class Opener {
public:
    Opener(const std::string& path, const std::string& appended);
    ~Opener();
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;
    // Waits, up to seconds, until the opener is done or waits for a lease
    // of the file to be given back; false when neither came.
    bool DoneOrWaiting(double seconds);
    // Waits, up to seconds, for it to end; true when it did what it was
    // asked.
    bool Finished(double seconds);

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    ino_t inode_ = 0;
};

}  // namespace testing_support
