// Off Windows the plug-in is linked in: its resources are in win32/'s dialog
// model, and there is no DLL to load.
#include "devhost/core/plugin_loader.h"

#include "win32/dialogs.h"

namespace devhost {

HINSTANCE LinkedPluginInstance()
{
    return ModelModuleInstance();
}

bool PluginLoader::LoadDll(const std::string& path)
{
    problem_ = "cannot load " + path + ": a DLL is loaded on Windows only";
    return false;
}

void PluginLoader::FreeDll()
{
}

}  // namespace devhost
