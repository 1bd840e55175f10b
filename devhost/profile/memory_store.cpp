// The profile of one run, in memory.
#include "devhost/profile/memory_store.h"

#include "devhost/profile/host_codepage.h"

namespace devhost::profile {

bool MemoryStore::LoadInto(Host& host, std::string*)
{
    // Nothing to give it, and nothing to be told of.
    host.SetPersistence(nullptr);
    return true;
}

bool MemoryStore::TextsCodePage(const Host& host, int* cp, std::string* error) const
{
    return SettingCodePage(host, cp, error);
}

CodePageChange MemoryStore::ChangeCodePage(Host& host, int to, bool force, SettingFilter fileNames)
{
    return ChangeSettingCodePage(host, to, force, fileNames);
}

std::unique_ptr<ProfileStore> MemoryProfile()
{
    return std::make_unique<MemoryStore>();
}

}  // namespace devhost::profile
