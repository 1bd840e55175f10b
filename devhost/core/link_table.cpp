// The PLUGINLINK table the plug-in calls the host through, and the registry
// of services and event hooks behind it.
#include "devhost/core/host.h"

#include <cstdio>
#include <cstring>

#include "devhost/core/fixed_texts.h"

namespace devhost {

namespace {

// Fills the function table the plug-in calls and keeps the services and event hooks those calls
// reach. The table's entries are plain functions that log the call when recording is on, then pass
// it to the one Host. Services are found by name, with a small memory of recent look-ups in front
// of the map. Hooks are kept under numbered handles, and NotifyEvent runs those of one event.
Host& H() { return Host::Get(); }

// Kept out of line: only a test that records the calls comes here.
[[gnu::noinline, gnu::cold]] void Record(const char* entry, const char* name)
{
    H().calls.push_back(std::string(entry) + " " + (name ? name : "(null)"));
}

inline void Log(const char* entry, const char* name)
{
    if (H().recordCalls)
        Record(entry, name);
}

// The PLUGINLINK entries.
HANDLE LinkHookEvent(const char* event, HostHandler handler)
{
    Log("HookEvent", event);
    return H().Hook(event, handler);
}

int LinkUnhookEvent(HANDLE hook)
{
    Log("UnhookEvent", "");
    return H().Unhook(hook);
}

HANDLE LinkCreateServiceFunction(const char* service, HostHandler handler)
{
    Log("CreateServiceFunction", service);
    H().CreateService(service, handler);
    // The handle is just the handler's address; the registry itself goes by name.
    return reinterpret_cast<HANDLE>(handler);
}

INT_PTR LinkCallService(const char* service, WPARAM wParam, LPARAM lParam)
{
    Log("CallService", service);
    return H().Call(service, wParam, lParam);
}

int LinkServiceExists(const char* service)
{
    Log("ServiceExists", service);
    return H().HasService(service) ? 1 : 0;
}

void LinkUnused()
{
    fprintf(stderr, "devhost: an unused PLUGINLINK entry was called\n");
}

}  // namespace

void Host::CreateLinkTable()
{
    // Clearing the table first leaves every entry not set below null.
    link_ = PLUGINLINK{};
    link_.unused1 = link_.unused2 = link_.unused3 = link_.unused5 = LinkUnused;
    link_.unused8 = link_.unused9 = LinkUnused;
    link_.HookEvent = LinkHookEvent;
    link_.UnhookEvent = LinkUnhookEvent;
    link_.CreateServiceFunction = LinkCreateServiceFunction;
    link_.CallService = LinkCallService;
    link_.ServiceExists = LinkServiceExists;
}

PLUGINLINK* Host::Link()
{
    return &link_;
}

void Host::CreateService(const char* name, HostHandler handler)
{
    // A slot holds its own copy of a handler, so without this reset Call would go on running the
    // old one after a replacement.
    for (RecentService& r : recentServices_)
        r = RecentService{};
    auto it = services_.find(name);
    if (it != services_.end()) {
        it->second = handler;
        return;
    }
    serviceNames_.emplace_back(name);
    // The map's key is made from the stored copy, so the caller's text may go away afterwards.
    services_.emplace(serviceNames_.back(), handler);
}

bool Host::HasService(const char* name) const
{
    return name != nullptr && services_.count(name) != 0;
}

INT_PTR Host::Call(const char* name, WPARAM wParam, LPARAM lParam)
{
    if (name == nullptr)
        return ServiceNotFound;
    // The plug-in names its services with the same texts call after call.
    RecentService& recent =
        recentServices_[((reinterpret_cast<uintptr_t>(name) * 0x9e3779b97f4a7c15ull) >> 40) % RecentServiceSlots];
    // The names run to twenty letters and more, where the library's
    // comparison, a word at a time, beats a loop over the letters.
    if (recent.name == name && (recent.fixed || strcmp(recent.stored, name) == 0))
        return recent.handler(wParam, lParam);
    auto it = services_.find(name);
    if (it == services_.end())
        return ServiceNotFound;
    recent = RecentService{name, it->first.data(), it->second, InFixedImage(name, it->first.size() + 1)};
    return it->second(wParam, lParam);
}

HANDLE Host::Hook(const char* event, HostHandler handler)
{
    // Handles come from a rising counter, so unhooking one does not free its number for a later
    // hook.
    UINT_PTR h = nextHook_++;
    hooks_[h] = HookEntry{event ? event : "", handler};
    return reinterpret_cast<HANDLE>(h);
}

int Host::Unhook(HANDLE hook)
{
    // 0 when the hook was removed, 1 for a handle that is unknown or already unhooked.
    return hooks_.erase(reinterpret_cast<UINT_PTR>(hook)) == 1 ? 0 : 1;
}

bool Host::HasHook(const char* event) const
{
    for (const auto& h : hooks_)
        if (h.second.event == event)
            return true;
    return false;
}

int Host::NotifyEvent(const char* event, WPARAM wParam, LPARAM lParam)
{
    // The handlers are copied out first because one of them may hook or unhook and so change
    // hooks_ during the walk. One unhooked midway still runs this time; one added waits for the
    // next event.
    std::vector<HostHandler> handlers;
    for (const auto& h : hooks_)
        if (h.second.event == event)
            handlers.push_back(h.second.handler);
    for (HostHandler handler : handlers)
        handler(wParam, lParam);
    return static_cast<int>(handlers.size());
}

}  // namespace devhost
