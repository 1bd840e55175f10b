// A folder of the fuzz target's own for the files it writes, removed when the
// target exits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <unistd.h>

namespace fuzz_files {

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

inline std::string& FolderName()
{
    static std::string folder;
    return folder;
}

inline void RemoveFolder()
{
    if (!FolderName().empty())
        nftw(FolderName().c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

// The path of name inside the folder, made on first use.
inline std::string PathOf(const char* name)
{
    if (FolderName().empty()) {
        // In memory where there is such a folder: the export flushes every file it finishes.
        char pattern[] = "/dev/shm/quorbel-fuzz-XXXXXX";
        if (access("/dev/shm", W_OK) != 0)
            memcpy(pattern, "/tmp/quorbel-fuzz-XXXXXX", sizeof "/tmp/quorbel-fuzz-XXXXXX");
        if (mkdtemp(pattern) == nullptr)
            abort();
        FolderName() = pattern;
        atexit(RemoveFolder);
    }
    return FolderName() + "/" + name;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
}

inline std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

}  // namespace fuzz_files
