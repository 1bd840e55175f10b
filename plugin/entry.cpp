// DllMain and the three functions the host calls by name.
#include "plugin/exports.h"

#include "export/export.h"
#include "host/link.h"
#include "host/names.h"
#include "import/import.h"
#include "import/list_hold.h"
#include "plugin/info.h"
#include "plugin/module.h"
#include "plugin/options.h"
#include "plugin/registration.h"
#include "settings/settings.h"

// Connects the DLL to the host: DllMain keeps the module instance that the options page later
// uses, Load stores the host's link, registers the menus and hooks and runs the start-up
// transfers, and Unload takes back the two hooks.
HINSTANCE ModuleInstance = nullptr;

namespace {
HANDLE OptionsHook = nullptr;
HANDLE ModulesLoadedHook = nullptr;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
{
    ModuleInstance = instance;
    return TRUE;
}

extern "C" PLUGININFO* MirandaPluginInfo(DWORD)
{
    return &PluginInfo;
}

extern "C" int Load(PLUGINLINK* link)
{
    // Set first: every host call below, also those inside the helpers, goes through this link.
    HostLink = link;
    if (ExportMenuShown())
        AddMenuCommand(SvcExportMenuCommand, OnExportMenuCommand, ExportMenuPosition, "Quorbel Export contacts");
    if (ImportMenuShown())
        AddMenuCommand(SvcImportMenuCommand, OnImportMenuCommand, ImportMenuPosition, "Quorbel Import contacts");
    OptionsHook = HostLink->HookEvent(EvtOptionsInitialise, OnOptionsInitialise);
    ModulesLoadedHook = HostLink->HookEvent(EvtModulesLoaded, OnModulesLoaded);
    // Before the start-up import: HoldContactList would otherwise take hiding left by a broken-off
    // import for the user's own choice and leave it on.
    ShowListLeftHeld();
    // Each runs to its end here; the import first, so the export holds what it added.
    if (StartupImportOn())
        ImportContacts(ImportStartupFile);
    if (StartupExportOn())
        ExportContacts(ExportStartupFile);
    WriteTextSetting(nullptr, UninstallModule, ModuleName, ModuleName);
    return 0;
}

extern "C" int Unload(void)
{
    HostLink->UnhookEvent(OptionsHook);
    HostLink->UnhookEvent(ModulesLoadedHook);
    return 0;
}
