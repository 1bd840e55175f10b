// What Load registers with the host: the menu commands and the updater entry.
#pragma once

#include "host/link.h"
#include "host/records.h"

// Places of the two main-menu items: the import's is one more than the
// export's, so that it follows it.
constexpr int ExportMenuPosition = static_cast<int>(0x8FFFFFFFu);
constexpr int ImportMenuPosition = static_cast<int>(0x90000000u);

// Service handlers of the two main-menu items.
INT_PTR OnExportMenuCommand(WPARAM wParam, LPARAM lParam);
INT_PTR OnImportMenuCommand(WPARAM wParam, LPARAM lParam);

// Creates the service and its main-menu item.
void AddMenuCommand(const char* service, HostHandler handler, int position, TranslatedText text);

// Hook of "Miranda/System/ModulesLoaded": registers with the updater when it exists.
INT_PTR OnModulesLoaded(WPARAM wParam, LPARAM lParam);
