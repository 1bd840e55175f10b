// The names of one import or export between the file's code page and the
// database: with no code page named they pass as bytes, as they always
// did; with one, the file's names are decoded from it and written as the
// database keeps texts (UTF-8 on a Unicode core, the system's code page on
// an ANSI core), and read back the same way. A character that the target
// lacks becomes "?" and its name is counted.
#pragma once

#include <string>

#include "host/platform.h"
#include "host/records.h"

// Begins a run's conversion to and from fileCodePage (0: none, as for a
// code page the system does not know); asks the host once whether it is a
// Unicode core.
void BeginNameConversion(UINT fileCodePage);
void EndNameConversion();

// Whether the running import or export converts its names.
bool ConvertingNames();
// The type a name is written as and asked for: UTF-8 on a Unicode core
// while converting, else the ANSI text.
BYTE DatabaseNameType();
// The names of the run that lost characters so far.
int NamesThatLostCharacters();
// Counts one more such name, for a caller that converts itself.
void CountLostName();

// 1 when the version text host gives ends in "Unicode".
int HostIsUnicodeCore();

// A name of the file as the database takes it (DatabaseNameType); a name
// that loses characters is counted. Unchanged while not converting.
std::string FileNameToDatabase(const char* name);

// A text value as the host gave it, of any text type, in the form the
// database takes names in (DatabaseNameType); false for a value that is no text.
bool DatabaseNameOf(const DBVARIANT& value, std::string* out);

// A name in the database's form (DatabaseNameType) in the file's code page;
// *lost tells whether a character had no place there. Unchanged while not converting.
std::string DatabaseNameToFile(const std::string& name, bool* lost);

// Reads a text setting as a name, asking for DatabaseNameType, into the
// database's form; false when it is missing or no text.
bool ReadNameSetting(HANDLE contact, const char* module, const char* setting, std::string* out);

// Writes a name (in the database's form) as a text setting of the type
// names are written as.
void WriteNameSetting(HANDLE contact, const char* module, const char* setting, const std::string& name);

// The code page that the run's lost characters had no place in: the file's
// for an export, the system's for an import on an ANSI core.
UINT LossCodePage(bool exporting);

// Shows, when names of the run lost characters, how many: one box.
void ShowLostNames(bool exporting);
