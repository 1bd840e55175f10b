// libFuzzer target: any bytes as a CLB file, read line by line as the import
// does; the reader must end, stay inside its record and keep its lengths in step.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "clb/reader.h"
#include "devhost/desktop.h"
#include "devhost/host.h"
#include "host/link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char path[] = "/tmp/quorbel-fuzz-XXXXXX";
    static int fd = mkstemp(path);
    if (fd < 0)
        abort();
    devhost::Host::Get().Reset();
    devhost::DesktopReset();
    HostLink = devhost::Host::Get().Link();
    ResetLineProblems();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        abort();

    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    struct {
        ClbRecord record;
        unsigned char guard[32];
    } block;
    memset(&block, 0xcc, sizeof block);
    for (int line = 1;; ++line) {
        int result = ReadClbLine(&block.record, file, line);
        const ClbRecord& r = block.record;
        if (r.groupLength < 0 || r.uinLength < 0 || r.nickLength < 0 ||
            r.groupLength + r.uinLength + r.nickLength > ClbMaxFieldChars)
            abort();
        if (result == ClbEndOfFile)
            break;
        if (result != ClbGoodRecord && result != ClbEarlyLineBreak)
            SkipRestOfLine(file);
        if (static_cast<size_t>(line) > size + 1)
            abort();   // every call consumes at least one byte
    }
    for (unsigned char g : block.guard)
        if (g != 0xcc)
            abort();
    CloseHandle(file);
    return 0;
}
