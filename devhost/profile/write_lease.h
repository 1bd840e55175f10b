// The kernel's write lease on an open file: it is granted only while no
// other process has the file open or mapped, and once held, a program that
// opens or cuts short the file waits while the holder is told (the lease is
// "broken"), so that the holder can leave the file as it was before that
// program gets it. The file's owner may take one, and root; other users and
// file systems without leases cannot.
#pragma once

namespace devhost::profile {

enum class LeaseAnswer {
    Taken,           // nobody else has the file open
    HeldElsewhere,   // another process has it open or mapped
    Unavailable,     // the lease cannot tell: not the owner, or no leases on this file system
};

class WriteLease {
public:
    WriteLease() = default;
    ~WriteLease() { Release(); }
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;

    // Takes the lease on fd, which must be this process's only open file
    // of the file. Error() tells why when the answer is Unavailable.
    LeaseAnswer Take(int fd);
    // Whether another program has opened the file, or begun to cut it
    // short, since Take: it is waiting now for Release.
    bool Broken() const;
    // Lets the waiting program go on; nothing when no lease is held.
    void Release();
    bool Held() const { return fd_ >= 0; }
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    unsigned long breaksBefore_ = 0;
};

// Whether another process has the file at fd open or mapped, by taking the
// lease and giving it back at once.
LeaseAnswer OpenElsewhereByLease(int fd, int* error = nullptr);

}  // namespace devhost::profile
