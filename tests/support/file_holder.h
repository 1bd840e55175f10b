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

}  // namespace testing_support
