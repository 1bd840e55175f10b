// What the stand-in messenger records for tests to read back: the calls the
// plug-in made through the link table and the records it handed to the
// host's services. The host itself never reads it, except the two switches.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/records.h"

namespace devhost {

struct MenuItemSeen {
    CLISTMENUITEM record;        // pointers as handed over, valid only during the call
    std::string text;
    std::string service;
};

struct PageSeen {
    WPARAM wParam;
    const OPTIONSDIALOGPAGE* address;
    OPTIONSDIALOGPAGE record;
    std::string title;
    std::string group;
};

struct UpdaterSeen {
    UPDATERRECORD record;
    std::string componentName, betaVersionUrl, betaVersionPrefix, betaDownloadUrl;
    std::string currentVersion, betaChangelogUrl;
};

struct HostSpy {
    bool recordCalls = false;            // fill calls with every table entry used
    std::vector<std::string> calls;      // "CallService <name>", "HookEvent <name>", ...
    std::vector<int> safetyModeCalls;
    int rebuildBegins = 0, rebuildEnds = 0;
    std::vector<std::string> rebuildOrder;   // "begin", "end"
    std::vector<MenuItemSeen> menuItems;
    std::vector<PageSeen> pages;
    std::vector<UpdaterSeen> updaterRegistrations;
    std::vector<WPARAM> iconLoads;
    std::vector<LANGPACKTRANSLATEDIALOG> dialogTranslations;
    // Every English text the plug-in had translated, by either service.
    std::set<std::string> textsLookedUp;
    bool refuseAdd = false;              // "DB/Contact/Add" gives null
};

}  // namespace devhost
