// On Windows: the plug-in linked into the test program, or the DLL itself
// loaded as the messenger loads it.
#include "devhost/core/plugin_loader.h"

namespace devhost {

namespace {

template <typename Function>
Function Export(HMODULE dll, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

}  // namespace

HINSTANCE LinkedPluginInstance()
{
    // Linked in, the plug-in's resources are the program's own.
    return GetModuleHandleA(nullptr);
}

bool PluginLoader::LoadDll(const std::string& path)
{
    End();
    FreeDll();
    dll_ = LoadLibraryA(path.c_str());
    if (dll_ == nullptr) {
        problem_ = "cannot load " + path;
        return false;
    }
    info_ = Export<PLUGININFO* (*)(DWORD)>(dll_, "MirandaPluginInfo");
    load_ = Export<int (*)(PLUGINLINK*)>(dll_, "Load");
    unload_ = Export<int (*)()>(dll_, "Unload");
    if (info_ == nullptr || load_ == nullptr || unload_ == nullptr) {
        problem_ = path + " lacks one of MirandaPluginInfo, Load and Unload";
        FreeDll();
        return false;
    }
    return true;
}

void PluginLoader::FreeDll()
{
    if (dll_ != nullptr)
        FreeLibrary(dll_);
    dll_ = nullptr;
}

}  // namespace devhost
