// The plug-in started and ended as the messenger starts and ends it: linked
// into this program, or on Windows a DLL loaded by its path, which is how the
// command line, the tests and the benchmarks all run it.
#pragma once

#include <string>

#include "devhost/core/host.h"

namespace devhost {

// The messenger version handed to the plug-in's information call.
constexpr DWORD HostVersion = 0x00080000;

// The module instance of the plug-in linked into this program, whose
// resources hold its dialog templates: what DllMain gets when the plug-in is
// linked in rather than loaded.
HINSTANCE LinkedPluginInstance();

class PluginLoader {
public:
    // The plug-in linked into this program, until LoadDll says otherwise.
    PluginLoader() = default;
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Windows only: the DLL at path, loaded (which runs its DllMain) and its
    // three exports found. False, with Problem() saying why, when it cannot be.
    bool LoadDll(const std::string& path);

    // The messenger's start of the plug-in: DllMain (for a linked plug-in;
    // the DLL's ran when it was loaded), the information record, Load with
    // host's link table, then the event that every module is loaded.
    // Returns what Load returned.
    int Start(Host& host);
    // Unload, then the DllMain of the detach (for a DLL: the DLL freed).
    // Nothing when the plug-in was not started.
    void End();

    // The module instance the plug-in's DllMain was given.
    HINSTANCE Instance() const;
    const std::string& Problem() const { return problem_; }

private:
    void FreeDll();

    HMODULE dll_ = nullptr;
    PLUGININFO* (*info_)(DWORD) = nullptr;
    int (*load_)(PLUGINLINK*) = nullptr;
    int (*unload_)() = nullptr;
    bool started_ = false;
    std::string problem_;
};

}  // namespace devhost
