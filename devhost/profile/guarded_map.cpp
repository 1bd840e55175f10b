// Mappings that read zeros past the end of a file cut short.
#include "devhost/profile/guarded_map.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace devhost::profile {

namespace {

// The guarded ranges, read by the signal handler: a few fixed slots, each
// filled before its range is read and emptied after it is unmapped.
struct Slot {
    std::atomic<uintptr_t> from{0};
    std::atomic<uintptr_t> to{0};
    std::atomic<bool> cut{false};
};
constexpr int Slots = 16;   // one a store; a run opens one or two
Slot slots[Slots];
struct sigaction before = {};

void OnBusError(int sig, siginfo_t* info, void* context)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot& s : slots) {
        uintptr_t from = s.from.load(), to = s.to.load();
        if (from == 0 || at < from || at >= to)
            continue;
        // The page of the vanished bytes becomes a page of zeros, and the
        // read that faulted is made again.
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        void* start = reinterpret_cast<void*>(at & ~(page - 1));
        if (mmap(start, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            s.cut.store(true);
            return;
        }
    }
    // Not a guarded read: the fault is what it would have been.
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(sig, info, context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(sig);
        return;
    }
    signal(SIGBUS, SIG_DFL);
}

bool GuardBusErrors()
{
    static const bool guarded = [] {
        struct sigaction now = {};
        now.sa_sigaction = OnBusError;
        sigemptyset(&now.sa_mask);
        now.sa_flags = SA_SIGINFO | SA_NODEFER;
        return sigaction(SIGBUS, &now, &before) == 0;
    }();
    return guarded;
}

}  // namespace

bool GuardedMap::Map(int fd, size_t size)
{
    Unmap();
    if (size == 0)
        return true;
    if (!GuardBusErrors())
        return false;
    int free = -1;
    for (int i = 0; i < Slots && free < 0; ++i)
        if (slots[i].from.load() == 0)
            free = i;
    if (free < 0) {
        errno = EMFILE;
        return false;
    }
    void* at = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED)
        return false;
    at_ = at;
    size_ = size;
    slot_ = free;
    slots[free].cut.store(false);
    slots[free].to.store(reinterpret_cast<uintptr_t>(at) + size);
    slots[free].from.store(reinterpret_cast<uintptr_t>(at));
    return true;
}

void GuardedMap::Unmap()
{
    if (at_ != nullptr) {
        slots[slot_].from.store(0);
        slots[slot_].to.store(0);
        munmap(at_, size_);
    }
    at_ = nullptr;
    size_ = 0;
    slot_ = -1;
}

bool GuardedMap::Cut() const
{
    return slot_ >= 0 && slots[slot_].cut.load();
}

}  // namespace devhost::profile
