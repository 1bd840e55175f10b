// libFuzzer target: any bytes as a CDB list. The reader must end, stay
// inside its record and give good lines only of seven fields of no ";", CR
// or LF with a protocol it knows, and the choice of the format must use no
// byte. Then the bytes, after a first line that makes them a CDB list, are
// imported through the stand-in host, exported as CDB, that export imported
// into an empty host and exported again, and so on. Two rounds in a row give
// the same lines but for their group numbers, and every second round from
// the second on the same bytes: the numbers count the groups of the first
// database that no line names, and the export writes a group's contacts
// with those of the first group that differs from it only in letter case,
// so such groups are made in turns in one order and the other.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "clb/cdb_reader.h"
#include "clb/format.h"
#include "devhost/core/host.h"
#include "devhost/desktop/desktop.h"
#include "export/export.h"
#include "fuzz/fuzz_files.h"
#include "host/link.h"
#include "host/names.h"
#include "import/import.h"

namespace {

devhost::Host& H() { return devhost::Host::Get(); }

void FreshHost()
{
    H().Reset();
    devhost::DesktopReset();
    HostLink = H().Link();
    ResetLineProblems();
}

void CheckRecord(const CdbRecord& r)
{
    int total = 0;
    for (int length : r.fieldLength) {
        if (length < 0)
            abort();
        total += length;
    }
    if (total > ClbMaxFieldChars || r.protocol < 0 || r.protocol >= CdbProtocolCount)
        abort();
    for (int i = 0; i < total; ++i)
        if (r.text[i] == ';' || r.text[i] == '\r' || r.text[i] == '\n')
            abort();
    if (CdbProtocolOf(r.text + total - r.fieldLength[6], r.fieldLength[6]) != r.protocol)
        abort();
}

// Reads the whole file as a CDB list, line by line.
void ReadAll(const std::string& path, const uint8_t* data, size_t size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        abort();
    ClbInput input;
    OpenClbInput(&input, file);
    DWORD before = input.position, held = input.filled - input.position;
    std::string start(input.bytes + before, held);
    DetectContactFileFormat(&input);
    // Nothing used: what was held is still the next to read.
    if (input.filled - input.position < held || memcmp(input.bytes + input.position, start.data(), held) != 0)
        abort();
    (void)data;
    struct {
        CdbRecord record;
        unsigned char guard[32];
    } block;
    memset(&block, 0xcc, sizeof block);
    for (size_t line = 1;; ++line) {
        int result = ReadCdbLine(&block.record, &input, static_cast<int>(line));
        if (result == CdbEndOfFile)
            break;
        if (result == CdbGoodRecord)
            CheckRecord(block.record);
        else if (result != CdbRefusedLine && result != CdbEmptyLine)
            abort();
        if (line > size + 1)
            abort();   // every call consumes at least one byte
    }
    for (unsigned char g : block.guard)
        if (g != 0xcc)
            abort();
    CloseHandle(file);
}

void Import(const std::string& path)
{
    H().SetText(nullptr, ModuleName, "ClbPath", path);
    ImportContacts(1);
    if (H().OutstandingTexts() != 0 || H().BadFrees() != 0)
        abort();
}

std::string Export(const std::string& path)
{
    H().SetByte(nullptr, ModuleName, "FormatGSICQ", 1);
    H().SetText(nullptr, ModuleName, "ExportPath", path);
    ExportContacts(1);
    if (H().OutstandingTexts() != 0)
        abort();
    return fuzz_files::ReadBytes(path);
}

// The lines of an export, in any order; without their group numbers (the
// fourth field) when numbered is false.
std::multiset<std::string> Lines(const std::string& bytes, bool numbered = true)
{
    std::multiset<std::string> all;
    for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
        end = bytes.find('\n', start);
        std::string line = bytes.substr(start, end - start);
        std::vector<size_t> separators;
        for (size_t at = line.find(';'); at != std::string::npos; at = line.find(';', at + 1))
            separators.push_back(at);
        if (!numbered && separators.size() >= 4)
            line.erase(separators[2] + 1, separators[3] - separators[2] - 1);
        all.insert(line);
    }
    return all;
}

void Fail(const char* what, const std::string& a, const std::string& b)
{
    fprintf(stderr, "%s:\n%s\nand:\n%s\n", what, a.c_str(), b.c_str());
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = fuzz_files::PathOf("input.cdb");
    static const std::string listed = fuzz_files::PathOf("listed.cdb");
    static const std::string first = fuzz_files::PathOf("first.cdb");
    static const std::string second = fuzz_files::PathOf("second.cdb");
    FreshHost();
    fuzz_files::WriteBytes(input, data, size);
    ReadAll(input, data, size);

    // A first line that makes the rest a CDB list whatever it holds.
    std::string bytes = "Fuzz;1;First;2;0;0;ICQ;\r\n" + std::string(reinterpret_cast<const char*>(data), size);
    fuzz_files::WriteBytes(listed, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Import(listed);
    std::string once = Export(first);

    FreshHost();
    Import(first);
    std::string twice = Export(second);
    if (Lines(twice, false) != Lines(once, false))
        Fail("the first export's lines are not the second's", once, twice);
    FreshHost();
    Import(second);
    std::string thrice = Export(first);
    if (Lines(thrice, false) != Lines(twice, false))
        Fail("the second export's lines are not the third's", twice, thrice);
    FreshHost();
    Import(first);
    std::string fourth = Export(second);
    if (fourth != twice)
        Fail("the second export is not the fourth", twice, fourth);
    return 0;
}
