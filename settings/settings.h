// The plug-in's settings of module K_Quorbel and the readers that give each
// its default when it is missing.
#pragma once

#include "host/link.h"

// Settings of module ModuleName, all on the null contact.
constexpr char SetClbPath[] = "ClbPath";                 // text: file imported at start-up
constexpr char SetExportPath[] = "ExportPath";           // text: file written at start-up
constexpr char SetLastOpenPath[] = "LastOpenPath";       // text: last file chosen to open
constexpr char SetLastSavePath[] = "LastSavePath";       // text: last file chosen to save
constexpr char SetStartupImport[] = "StartupImport";     // byte
constexpr char SetStartupExport[] = "StartupExport";     // byte
constexpr char SetImportMenu[] = "ImportMenu";           // byte
constexpr char SetExportMenu[] = "ExportMenu";           // byte
constexpr char SetIcqStyleBr[] = "IcqStyleBr";           // byte: CR CR LF line ends
constexpr char SetFormatGsicq[] = "FormatGSICQ";         // byte: CDB instead of CLB
constexpr char SetIncHiddenContacts[] = "IncHiddenContacts"; // byte

// A switch of ours: the first byte of its value, whatever the stored type;
// defaultValue when it is missing.
int ReadSwitch(const char* setting, int defaultValue);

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
