// The menu commands and the updater registration.
#include "plugin/registration.h"

#include <cstring>

#include "export/export.h"
#include "host/link.h"
#include "host/names.h"
#include "import/import.h"
#include "plugin/info.h"
#include "plugin/publisher.h"
#include "plugin/version.h"

namespace {

// Choosing a menu item makes the host call the service named in it, and the handler behind that
// service starts an export or import with a chosen file, returning 0 whatever came of it. Apart
// from that, the ModulesLoaded hook describes the plug-in to the updater, taking the name and
// version from PluginInfo.
constexpr WPARAM MenuIcon = 200;               // the skin's icon number for the items
constexpr char BetaVersionPrefix[] = QUORBEL_UPDATE_PREFIX;

}  // namespace

INT_PTR OnExportMenuCommand(WPARAM, LPARAM)
{
    ExportContacts(ExportChosenFile);
    return 0;
}

INT_PTR OnImportMenuCommand(WPARAM, LPARAM)
{
    ImportContacts(ImportChosenFile);
    return 0;
}

void AddMenuCommand(const char* service, HostHandler handler, int position, TranslatedText text)
{
    // The service comes first, so that its name is already registered when the item that refers to
    // it appears.
    HostLink->CreateServiceFunction(service, handler);
    CLISTMENUITEM item;
    memset(&item, 0, sizeof item);
    item.size = sizeof item;
    item.flags = 0;
    item.position = position;
    item.icon = reinterpret_cast<HICON>(CallHost(SvcLoadSkinIcon, MenuIcon, 0));
    item.text = const_cast<char*>(Translate(text));
    item.service = service;
    CallHost(SvcAddMainMenuItem, 0, reinterpret_cast<LPARAM>(&item));
}

INT_PTR OnModulesLoaded(WPARAM, LPARAM)
{
    // The updater is optional: without its service there is nobody to take the record.
    if (!HostLink->ServiceExists(SvcUpdaterRegister))
        return 0;
    char version[VersionTextSize];
    FormatVersionText(PluginInfo.version, version);
    UPDATERRECORD record;
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.componentName = PluginInfo.shortName;
    record.betaVersionUrl = QUORBEL_UPDATE_VERSION_URL;
    record.betaVersionPrefix = BetaVersionPrefix;
    record.betaVersionPrefixLength = static_cast<int>(strlen(BetaVersionPrefix));
    record.betaDownloadUrl = QUORBEL_UPDATE_DOWNLOAD_URL;
    record.currentVersion = version;
    record.currentVersionLength = static_cast<int>(strlen(version));
    record.betaChangelogUrl = QUORBEL_UPDATE_CHANGELOG_URL;
    CallHost(SvcUpdaterRegister, 0, reinterpret_cast<LPARAM>(&record));
    return 0;
}
