// The plug-in's settings of module K_Quorbel, the table of the nine that the
// options page edits, and the readers that give each its default when it is
// missing.
#pragma once

#include <cstddef>

#include "host/link.h"
#include "settings/controls.h"

// Settings of module ModuleName, all on the null contact.
inline constexpr char SetClbPath[] = "ClbPath";                 // text: file imported at start-up
inline constexpr char SetExportPath[] = "ExportPath";           // text: file written at start-up
inline constexpr char SetLastOpenPath[] = "LastOpenPath";       // text: last file chosen to open
inline constexpr char SetLastSavePath[] = "LastSavePath";       // text: last file chosen to save
inline constexpr char SetStartupImport[] = "StartupImport";     // byte
inline constexpr char SetStartupExport[] = "StartupExport";     // byte
inline constexpr char SetImportMenu[] = "ImportMenu";           // byte
inline constexpr char SetExportMenu[] = "ExportMenu";           // byte
inline constexpr char SetIcqStyleBr[] = "IcqStyleBr";           // byte: CR CR LF line ends
inline constexpr char SetFormatGsicq[] = "FormatGSICQ";         // byte: CDB instead of CLB
inline constexpr char SetIncHiddenContacts[] = "IncHiddenContacts"; // byte

// A path as the options page stores it: 259 characters and the NUL.
constexpr size_t OptionPathSize = 260;

enum OptionKind {
    OptionPath,                  // text, shown in an edit field
    OptionSwitch,                // byte 0 or 1, shown as a check box
};

// One setting of the options page.
struct OptionSetting {
    const char* name;            // setting of module ModuleName
    OptionKind kind;
    int defaultOn;               // a switch's reading when it is missing; 0 for a path (an empty field)
    int control;                 // its edit field or check box on the page
};

// Rows of OptionSettings, in its order.
enum OptionRow {
    OptClbPath, OptExportPath, OptStartupImport, OptStartupExport, OptImportMenu, OptExportMenu,
    OptIcqStyleBr, OptFormatGsicq, OptIncHiddenContacts, OptionCount
};

// The nine settings of the options page, in the order it reads and writes them.
inline constexpr OptionSetting OptionSettings[OptionCount] = {
    {SetClbPath, OptionPath, 0, IDC_CLBPATH},
    {SetExportPath, OptionPath, 0, IDC_EXPORTPATH},
    {SetStartupImport, OptionSwitch, 0, IDC_STARTUPIMPORT},
    {SetStartupExport, OptionSwitch, 0, IDC_STARTUPEXPORT},
    {SetImportMenu, OptionSwitch, 0, IDC_IMPORTMENU},
    {SetExportMenu, OptionSwitch, 1, IDC_EXPORTMENU},
    {SetIcqStyleBr, OptionSwitch, 0, IDC_ICQSTYLEBR},
    {SetFormatGsicq, OptionSwitch, 1, IDC_FORMATGSICQ},
    {SetIncHiddenContacts, OptionSwitch, 0, IDC_INCHIDDEN},
};

// A switch of ours: the first byte of its value, whatever the stored type;
// defaultValue when it is missing.
int ReadSwitch(const char* setting, int defaultValue);
// The switch of a row of OptionSettings, with that row's default.
int ReadOptionSwitch(OptionRow row);

int ExportMenuShown();        // missing: on
int ImportMenuShown();        // missing: off
int StartupImportOn();        // missing: off
int StartupExportOn();        // missing: off
int IcqStyleLineEnds();       // missing: off
int CdbFormat();              // missing: on
int IncludeHiddenContacts();  // missing: off

// Reads a text setting of ours into value; returns 0 when it is present as
// text, which the caller then releases with FreeSetting. Any other value
// counts as missing and gives nonzero, with nothing to release.
int ReadOwnText(const char* setting, DBVARIANT* value);

void WriteOwnText(const char* setting, const char* text);
void WriteOwnSwitch(const char* setting, int on);
