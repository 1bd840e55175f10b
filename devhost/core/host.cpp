// The stand-in messenger as a whole: the one host of the process, and its
// reset to an empty database and a registry of its own services.
#include "devhost/core/host.h"

#include "devhost/text/system_conversion.h"

namespace devhost {

Host::Host()
{
    Reset();
}

void Host::SetCodePage(int codePage)
{
    codePage_ = codePage;
#ifndef _WIN32
    win32_SetAnsiCodePage(static_cast<UINT>(codePage));
#endif
}

void Host::Reset()
{
    for (const HandedOut& text : outstanding_)
        GiveBack(text);
    outstanding_.clear();
    for (char* spare : spareTexts_)
        delete[] spare;
    spareTexts_.clear();
    badFrees_ = 0;
    contacts_.clear();
    pool_.Clear();
    index_.clear();
    indexed_ = 0;
    dense_ = true;
    nextId_ = 1;
    global_.Clear();
    names_.Clear();
    services_.clear();
    serviceNames_.clear();
    for (RecentService& r : recentServices_)
        r = RecentService{};
    lastPosition_ = -1;
    lastRead_ = -1;
    hooks_.clear();
    nextHook_ = 1;
    static_cast<HostSpy&>(*this) = HostSpy{};
    translations.clear();
    persistence_ = nullptr;
    SetCodePage(SystemCodePage());
    unicodeCore_ = true;

    CreateLinkTable();
    CreateDatabaseServices();
    CreateGroupServices();
    CreateOtherServices();
}

}  // namespace devhost
