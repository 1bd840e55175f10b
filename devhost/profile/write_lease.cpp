// The write lease on a profile.
#include "devhost/profile/write_lease.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>

namespace devhost::profile {

namespace {

// The kernel tells a holder of a broken lease by SIGIO, which ends a process
// that does not catch it: it is caught, and only counted.
std::atomic<unsigned long> breaks{0};

void CountBreak(int)
{
    breaks.fetch_add(1, std::memory_order_relaxed);
}

void CatchLeaseSignal()
{
    static const bool caught = [] {
        struct sigaction now = {};
        now.sa_handler = CountBreak;
        sigemptyset(&now.sa_mask);
        now.sa_flags = SA_RESTART;
        return sigaction(SIGIO, &now, nullptr) == 0;
    }();
    (void)caught;
}

}  // namespace

LeaseAnswer WriteLease::Take(int fd)
{
    Release();
    CatchLeaseSignal();
    breaksBefore_ = breaks.load(std::memory_order_relaxed);
    if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        fd_ = fd;
        error_ = 0;
        return LeaseAnswer::Taken;
    }
    error_ = errno;
    // EAGAIN (and EBUSY on older kernels): another open of the file, or a
    // mapping that outlives its handle.
    if (error_ == EAGAIN || error_ == EBUSY)
        return LeaseAnswer::HeldElsewhere;
    return LeaseAnswer::Unavailable;
}

bool WriteLease::Broken() const
{
    if (fd_ < 0)
        return false;
    // While a break is under way the kernel already gives the lease's type
    // as the one it is being broken to.
    return breaks.load(std::memory_order_relaxed) != breaksBefore_ || fcntl(fd_, F_GETLEASE) != F_WRLCK;
}

void WriteLease::Release()
{
    if (fd_ >= 0)
        fcntl(fd_, F_SETLEASE, F_UNLCK);
    fd_ = -1;
}

LeaseAnswer OpenElsewhereByLease(int fd, int* error)
{
    WriteLease lease;
    LeaseAnswer answer = lease.Take(fd);
    if (error != nullptr)
        *error = lease.Error();
    return answer;
}

}  // namespace devhost::profile
