// The program's read-only parts off Windows: the loadable segments of its
// own image that are not writable, as the dynamic loader maps them. The
// program's image stays where it is mapped until it ends.
#include "devhost/core/fixed_texts.h"

#include <cstdint>
#include <link.h>

namespace devhost {

namespace {

struct Range {
    uintptr_t start, end;
};

// Enough for any program: a linker makes two or three such segments.
constexpr int MaxRanges = 8;

struct FixedRanges {
    Range ranges[MaxRanges];
    int count = 0;
};

FixedRanges ReadRanges()
{
    FixedRanges fixed;
    // The first object the loader reports is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            FixedRanges* out = static_cast<FixedRanges*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum && out->count < MaxRanges; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0 || (segment.p_flags & PF_R) == 0)
                    continue;
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                out->ranges[out->count++] = Range{start, start + segment.p_memsz};
            }
            return 1;
        },
        &fixed);
    return fixed;
}

}  // namespace

bool InFixedImage(const char* text, size_t length)
{
    static const FixedRanges fixed = ReadRanges();
    const uintptr_t start = reinterpret_cast<uintptr_t>(text);
    for (int i = 0; i < fixed.count; ++i)
        if (start >= fixed.ranges[i].start && start < fixed.ranges[i].end &&
            length <= fixed.ranges[i].end - start)
            return true;
    return false;
}

}  // namespace devhost
