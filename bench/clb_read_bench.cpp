// Times the start-up import of a 10 MB CLB file through the plug-in's Load:
// the DLL's own, loaded as the messenger loads it, on Windows (run under
// Wine); the plug-in linked in, natively. Every UIN of the file is already in
// the database, so the time is the reading and the look-ups, and no box is
// shown. For comparison it also times reading the same file one byte per read
// call, as the reader did before it buffered.
//   clb_read_bench [RUNS]      (default 5; prints the median of each in ms)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clb/reader.h"
#include "devhost/core/host.h"
#include "devhost/core/plugin_loader.h"
#include "host/link.h"
#include "host/names.h"
#include "settings/settings.h"

namespace {

constexpr int DistinctUins = 5000;
constexpr size_t FileBytes = 10 * 1024 * 1024;

std::string MakeFile()
{
    std::string path = std::string(getenv("TEMP") ? getenv("TEMP") : "/tmp") + "/quorbel-read-bench.clb";
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    size_t bytes = 0;
    char line[128];
    for (int i = 0; bytes < FileBytes; ++i) {
        int n = snprintf(line, sizeof line, "Friends\\School;%d;Contact number %d;\r\n", 100000000 + i % DistinctUins, i);
        fwrite(line, 1, static_cast<size_t>(n), f);
        bytes += static_cast<size_t>(n);
    }
    fclose(f);
    return path;
}

void FreshHost(const std::string& path)
{
    devhost::Host& host = devhost::Host::Get();
    host.Reset();
    for (int i = 0; i < DistinctUins; ++i)
        host.SetDword(host.AddContact(), "ICQ", "UIN", static_cast<DWORD>(100000000 + i));
    host.SetText(nullptr, ModuleName, ClbPathSetting, path);
    host.SetByte(nullptr, ModuleName, StartupImportSetting, 1);
}

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    if (runs < 1)
        runs = 1;
    std::string path = MakeFile();

    std::vector<double> imports, byteReads;
    for (int run = 0; run < runs; ++run) {
        devhost::PluginLoader plugin;
#ifdef QUORBEL_DLL_PATH
        if (!plugin.LoadDll(QUORBEL_DLL_PATH)) {
            fprintf(stderr, "%s\n", plugin.Problem().c_str());
            return 1;
        }
#endif
        FreshHost(path);
        auto start = std::chrono::steady_clock::now();
        plugin.Start(devhost::Host::Get());
        imports.push_back(Milliseconds(start));
        plugin.End();
        if (devhost::Host::Get().ContactCount() != DistinctUins) {
            fprintf(stderr, "the import created contacts: the file was not read as meant\n");
            return 1;
        }

        HostLink = devhost::Host::Get().Link();
        start = std::chrono::steady_clock::now();
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ClbRecord record;
        int lines = 0;
        while (ReadClbLine(&record, file, ++lines) != ClbEndOfFile) {
        }
        CloseHandle(file);
        byteReads.push_back(Milliseconds(start));
    }
    remove(path.c_str());
    printf("start-up import of a 10 MB CLB file: %.0f ms (median of %d)\n", Median(imports), runs);
    printf("the same file read one byte per read call: %.0f ms\n", Median(byteReads));
    return 0;
}
