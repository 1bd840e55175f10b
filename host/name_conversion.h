// The names of one import or export between the file's code page and the
// database: with no code page named they pass as bytes, as they always
// did; with one, the file's names are decoded from it and written as the
// database keeps texts (UTF-8 on a Unicode core, the system's code page on
// an ANSI core), and read back the same way. A character that the target
// lacks becomes "?" and its name is counted.
#pragma once

#include <cstddef>

#include "host/link.h"
#include "host/platform.h"
#include "host/records.h"

// The 16-bit characters a name is converted through. A text the database
// holds is cut to that many (or bytes) first: a name that long makes a line
// too long whatever code page its field is written in, so what is cut never
// reaches a file.
constexpr int NameWideChars = 2048;
// A converted name and its NUL: three bytes at most for each 16-bit character.
constexpr size_t NameBufferSize = 3 * NameWideChars + 1;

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
// Counts one more such name, for a caller that converts itself.
void CountLostName();

// A name of the file (at most ClbTextSize bytes) as the database takes it
// (DatabaseNameType) into out; a name that loses characters is counted.
// Copied unchanged while not converting.
void FileNameToDatabase(const char* name, char* out, size_t outSize);

// A text value as the host gave it, of any text type, in the form the
// database takes names in (DatabaseNameType), into out; false for a value
// that is no text.
bool DatabaseNameOf(const DBVARIANT& value, char* out, size_t outSize);

// A name in the database's form (DatabaseNameType) in the file's code page,
// into out; *lost tells whether a character had no place there. Copied
// unchanged while not converting.
void DatabaseNameToFile(const char* name, char* out, size_t outSize, bool* lost);

// Reads a text setting as a name, asking for DatabaseNameType, into out in
// the database's form; false when it is missing or no text.
bool ReadNameSetting(HANDLE contact, const char* module, const char* setting, char* out, size_t outSize);

// Writes a name (in the database's form) as a text setting of the type
// names are written as.
void WriteNameSetting(HANDLE contact, const char* module, const char* setting, const char* name);

// Shows, when names of the run lost characters, how many: one box.
void ShowLostNames(bool exporting);
