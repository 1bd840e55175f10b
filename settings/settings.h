// The plug-in's settings of module K_Quorbel, the table of the nine that the
// options page edits, and the readers that give each its default when it is
// missing.
#pragma once

#include <cstddef>

#include "host/link.h"
#include "host/sizes.h"

// Settings of module ModuleName, all on the null contact.
inline constexpr char ClbPathSetting[] = "ClbPath";                 // text: file imported at start-up
inline constexpr char ExportPathSetting[] = "ExportPath";           // text: file written at start-up
inline constexpr char LastOpenPathSetting[] = "LastOpenPath";       // text: last file chosen to open
inline constexpr char LastSavePathSetting[] = "LastSavePath";       // text: last file chosen to save
inline constexpr char StartupImportSetting[] = "StartupImport";     // byte
inline constexpr char StartupExportSetting[] = "StartupExport";     // byte
inline constexpr char ImportMenuSetting[] = "ImportMenu";           // byte
inline constexpr char ExportMenuSetting[] = "ExportMenu";           // byte
inline constexpr char IcqStyleBrSetting[] = "IcqStyleBr";           // byte: CR CR LF line ends
inline constexpr char FormatGsicqSetting[] = "FormatGSICQ";         // byte: CDB instead of CLB
inline constexpr char IncHiddenContactsSetting[] = "IncHiddenContacts"; // byte
// Double word: the code page of the CLB and CDB files; 0 or missing: the
// names pass as bytes, in the system's code page.
inline constexpr char FileCodePageSetting[] = "FileCodePage";


enum OptionKind {
    OptionPath,                  // text, shown in an edit field
    OptionSwitch,                // byte 0 or 1, shown as a check box
};

// One setting of the options page.
struct OptionSetting {
    const char* name;            // setting of module ModuleName
    OptionKind kind;
    int defaultOn;               // a switch's reading when it is missing; 0 for a path (an empty field)
};

// Rows of OptionSettings, in its order.
enum OptionRow {
    OptClbPath, OptExportPath, OptStartupImport, OptStartupExport, OptImportMenu, OptExportMenu,
    OptIcqStyleBr, OptFormatGsicq, OptIncHiddenContacts, OptionCount
};

// The nine settings of the options page, in the order it reads and writes them.
inline constexpr OptionSetting OptionSettings[OptionCount] = {
    {ClbPathSetting, OptionPath, 0},
    {ExportPathSetting, OptionPath, 0},
    {StartupImportSetting, OptionSwitch, 0},
    {StartupExportSetting, OptionSwitch, 0},
    {ImportMenuSetting, OptionSwitch, 0},
    {ExportMenuSetting, OptionSwitch, 1},
    {IcqStyleBrSetting, OptionSwitch, 0},
    {FormatGsicqSetting, OptionSwitch, 1},
    {IncHiddenContactsSetting, OptionSwitch, 0},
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
UINT FileCodePage();          // missing: 0, the names as bytes

// Reads a text setting of ours into value; returns 0 when it is present as
// text, which the caller then releases with FreeSetting. Any other value
// counts as missing and gives nonzero, with nothing to release.
int ReadOwnText(const char* setting, DBVARIANT* value);

void WriteOwnText(const char* setting, const char* text);
void WriteOwnSwitch(const char* setting, int on);
