// The start and end of a plug-in, the same for a linked one and a DLL.
#include "devhost/core/plugin_loader.h"

#include "host/names.h"
#include "plugin/exports.h"

namespace devhost {

PluginLoader::~PluginLoader()
{
    End();
    FreeDll();
}

HINSTANCE PluginLoader::Instance() const
{
    return dll_ != nullptr ? reinterpret_cast<HINSTANCE>(dll_) : LinkedPluginInstance();
}

int PluginLoader::Start(Host& host)
{
    if (dll_ == nullptr) {
        DllMain(LinkedPluginInstance(), DLL_PROCESS_ATTACH, nullptr);
        info_ = &MirandaPluginInfo;
        load_ = &Load;
        unload_ = &Unload;
    }
    info_(HostVersion);
    started_ = true;
    int result = load_(host.Link());
    host.NotifyEvent(EvtModulesLoaded, 0, 0);
    return result;
}

void PluginLoader::End()
{
    if (!started_)
        return;
    started_ = false;
    unload_();
    if (dll_ == nullptr)
        DllMain(LinkedPluginInstance(), DLL_PROCESS_DETACH, nullptr);
    else
        FreeDll();
}

}  // namespace devhost
