// The cost of the question a write of the messenger's profile asks first:
// does another program have it open? Times, on the profile at the path
// given, the check a write makes (the kernel's lease, the processes searched
// only when it cannot answer), and for scale the search of every process
// alone; prints the median of each per call in milliseconds, and how many
// processes were running.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "devhost/profile/open_elsewhere.h"

namespace {

int Processes()
{
    int count = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    while (const dirent* e = readdir(proc))
        count += e->d_name[0] >= '0' && e->d_name[0] <= '9';
    closedir(proc);
    return count;
}

template <typename Work>
double MedianMs(int runs, Work work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!work()) {
            fprintf(stderr, "in_use_bench: the profile was found in use\n");
            exit(1);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: in_use_bench PROFILE [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? atoi(argv[2]) : 101;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    const double check = MedianMs(runs, [&] {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        bool free = fd >= 0 && devhost::profile::WhyNotWritable(path, fd).empty();
        if (fd >= 0)
            close(fd);
        return free;
    });
    const double search = MedianMs(runs, [&] {
        return devhost::profile::FindFileHolders(st.st_dev, st.st_ino, st.st_uid).holders.empty();
    });
    printf("%.4f %.4f %d\n", check, search, Processes());
    return 0;
}
