// A read-only mapping of a profile that another program may cut short while
// it is read (a copy over it, say): a read past the file's new end would end
// the run with SIGBUS. Here it reads zeros instead, which the readers take
// for a damaged record at worst, and the mapping tells that it was cut, so
// that the run refuses what it read.
#pragma once

#include <cstddef>

namespace devhost::profile {

class GuardedMap {
public:
    GuardedMap() = default;
    ~GuardedMap() { Unmap(); }
    GuardedMap(const GuardedMap&) = delete;
    GuardedMap& operator=(const GuardedMap&) = delete;

    // Maps size bytes of fd from its start; false, with errno set, when it
    // cannot (or when too many mappings are guarded at once).
    bool Map(int fd, size_t size);
    void Unmap();
    const unsigned char* Data() const { return static_cast<const unsigned char*>(at_); }
    size_t Size() const { return size_; }
    // Whether a read met the end of a file cut short since it was mapped.
    bool Cut() const;

private:
    void* at_ = nullptr;
    size_t size_ = 0;
    int slot_ = -1;
};

}  // namespace devhost::profile
