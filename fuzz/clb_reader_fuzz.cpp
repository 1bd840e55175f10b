// libFuzzer target: any bytes as a CLB file, read line by line as the import
// does; the reader must end, stay inside its record and keep its lengths in
// step, and its buffered reads must give what reading byte by byte gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clb/reader.h"
#include "devhost/desktop/desktop.h"
#include "devhost/core/host.h"
#include "fuzz/fuzz_files.h"
#include "host/link.h"

namespace {

// Reads the whole file; returns every result with its record's fields.
std::string ReadAll(const std::string& path, size_t size, bool buffered)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        abort();
    ClbInput input;
    if (buffered)
        OpenClbInput(&input, file);
    struct {
        ClbRecord record;
        unsigned char guard[32];
    } block;
    memset(&block, 0xcc, sizeof block);
    std::string seen;
    for (int line = 1;; ++line) {
        int result = buffered ? ReadClbLine(&block.record, &input, line) : ReadClbLine(&block.record, file, line);
        const ClbRecord& r = block.record;
        if (r.groupLength < 0 || r.uinLength < 0 || r.nickLength < 0 ||
            r.groupLength + r.uinLength + r.nickLength > ClbMaxFieldChars)
            abort();
        seen += std::to_string(result) + "," + std::to_string(r.groupLength) + "," + std::to_string(r.uinLength) +
                "," + std::to_string(r.nickLength) + ";";
        if (result == ClbGoodRecord)
            seen.append(r.text, r.groupLength + r.uinLength + r.nickLength);
        if (result == ClbEndOfFile)
            break;
        if (ClbRestOfLineUnread(result)) {
            if (buffered)
                SkipRestOfLine(&input);
            else
                SkipRestOfLine(file);
        }
        if (static_cast<size_t>(line) > size + 1)
            abort();   // every call consumes at least one byte
    }
    for (unsigned char g : block.guard)
        if (g != 0xcc)
            abort();
    CloseHandle(file);
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_files::PathOf("input.clb");
    static const std::string unmarked = fuzz_files::PathOf("unmarked.clb");
    devhost::Host::Get().Reset();
    devhost::DesktopReset();
    HostLink = devhost::Host::Get().Link();
    ResetLineProblems();
    fuzz_files::WriteBytes(path, data, size);
    std::string buffered = ReadAll(path, size, true);

    // The buffered input passes over a byte-order mark at the start; the byte
    // by byte reader gets the file without it.
    size_t skip = size >= 3 && memcmp(data, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    fuzz_files::WriteBytes(unmarked, data + skip, size - skip);
    if (ReadAll(unmarked, size - skip, false) != buffered)
        abort();
    return 0;
}
