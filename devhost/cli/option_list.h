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

// Name, kind and default come from the plug-in's own table; only the words
// for people are the command line's.
constexpr OptionEntry Option(OptionRow row, const char* meaning)
{
    return {OptionSettings[row].name, OptionSettings[row].kind == OptionPath, OptionSettings[row].defaultOn, meaning};
}

inline constexpr OptionEntry OptionTable[] = {
    Option(OptClbPath, "CLB file imported at start-up"),
    Option(OptExportPath, "file written by the start-up export"),
    Option(OptStartupImport, "import ClbPath at every start"),
    Option(OptStartupExport, "export to ExportPath at every start"),
    Option(OptImportMenu, "offer the main-menu import"),
    Option(OptExportMenu, "offer the main-menu export"),
    Option(OptIcqStyleBr, "end exported lines with CR CR LF instead of CR LF"),
    Option(OptFormatGsicq, "export the CDB list of gsICQ / mChat instead of CLB"),
    Option(OptIncHiddenContacts, "also export hidden contacts"),
};
static_assert(sizeof OptionTable / sizeof OptionTable[0] == OptionCount, "one row for each setting of the page");

}  // namespace quorbel_cli
