// Google Benchmark: a CLB export of 100,000 contacts spread over 10, 1,000,
// 10,000 and 20,000 groups; the time should barely grow with the groups.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "devhost/core/host.h"
#include "export/export.h"
#include "host/link.h"
#include "host/names.h"
#include "settings/settings.h"

namespace {

constexpr int Contacts = 100000;

void BM_ExportContactsInGroups(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    devhost::Host& host = devhost::Host::Get();
    host.Reset();
    HostLink = host.Link();
    for (int g = 0; g < groups; ++g)
        host.AddGroup("Group " + std::to_string(g));
    for (int i = 0; i < Contacts; ++i) {
        HANDLE c = host.AddContact();
        host.SetDword(c, "ICQ", "UIN", static_cast<DWORD>(100000000 + i));
        host.SetText(c, "CList", "MyHandle", "Contact " + std::to_string(i));
        host.SetText(c, "CList", "Group", "group " + std::to_string(i % groups));   // the case differs
    }
    // In memory: the disk's flush of the finished file is not what is measured.
    const std::string path = "/dev/shm/quorbel-export-bench.clb";
    host.SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    host.SetText(nullptr, ModuleName, ExportPathSetting, path);
    for (auto _ : state)
        ExportContacts(1);
    remove(path.c_str());
}
BENCHMARK(BM_ExportContactsInGroups)->Arg(10)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
