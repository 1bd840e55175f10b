// The plug-in's nine options as the command line offers them, in the order
// the options page's Apply stores them. The only list of them here: whatever
// the command line says or checks of an option reads this table.
#pragma once

#include "settings/settings.h"

namespace quorbel_cli {

struct OptionEntry {
    const char* name;            // the setting of module ModuleName
    bool path;                   // a text; otherwise a switch
    int defaultOn;               // a switch's value when it is missing
    const char* meaning;         // for `quorbel options`
};

inline constexpr OptionEntry OptionTable[] = {
    {SetClbPath, true, 0, "CLB file imported at start-up"},
    {SetExportPath, true, 0, "file written by the start-up export"},
    {SetStartupImport, false, 0, "import ClbPath at every start"},
    {SetStartupExport, false, 0, "export to ExportPath at every start"},
    {SetImportMenu, false, 0, "offer the main-menu import"},
    {SetExportMenu, false, 1, "offer the main-menu export"},
    {SetIcqStyleBr, false, 0, "end exported lines with CR CR LF instead of CR LF"},
    {SetFormatGsicq, false, 1, "export the CDB list of gsICQ / mChat instead of CLB"},
    {SetIncHiddenContacts, false, 0, "also export hidden contacts"},
};

}  // namespace quorbel_cli
