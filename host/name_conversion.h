// The names of one import or export between the file's code page and the
// database: with no code page named an import passes them as bytes, as it
// always did, and an export on a Unicode core writes them in the system's
// code page, since the contact list keeps the names the user gave as UTF-8;
// with one, the file's names are decoded from it and written as the
// database keeps texts (UTF-8 on a Unicode core, the system's code page on
// an ANSI core), and read back the same way. A character that the target
// lacks becomes "?" and its name is counted, once however many lines hold it.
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

// Whether the system can read and write an 8-bit file in codePage: it knows
// it, and takes it with the checks the conversions ask for, with ASCII as
// itself (not UTF-16, UTF-7, a stateful or an EBCDIC code page).
bool FileCodePageUsable(UINT codePage);

// Begins an import's conversion from fileCodePage (0: none, the names pass as
// bytes); asks the host once whether it is a Unicode core. A code page the
// system cannot use for a file counts as none, and is told in the summary.
void BeginNameConversion(UINT fileCodePage);
// The same for an export, where no code page on a Unicode core means the
// system's own.
void BeginExportNameConversion(UINT fileCodePage);
void EndNameConversion();

// Whether the running import or export converts its names.
bool ConvertingNames();
// The type a name is written as and asked for: UTF-8 on a Unicode core
// while converting, else the ANSI text.
BYTE DatabaseNameType();

// What a counted name is, so that a group and a nickname of the same text
// are two names.
enum LostNameKind { LostGroupName = 'g', LostNickName = 'n', LostFileName = 'f' };
// Counts the name, as the database holds it, once for the run.
void CountLostName(LostNameKind kind, const char* storedName);

// A name of the file (at most ClbTextSize bytes) as the database takes it
// (DatabaseNameType) into out; a name that loses characters is counted.
// Copied unchanged while not converting. False, with out empty, when its
// bytes are not valid in the file's code page.
bool FileNameToDatabase(const char* name, char* out, size_t outSize);

// Whether a name of the file reads in the file's code page: always while
// not converting.
bool FileNameValid(const char* name);

// Counts a line that was not imported because its bytes are not valid in
// the file's code page.
void CountInvalidLine();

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

// The name the contact list shows for the contact, asked for in 16-bit
// characters, into out in the database's form; false when the host gives none.
bool ReadDisplayName(HANDLE contact, char* out, size_t outSize);

// Writes a name (in the database's form) as a text setting of the type
// names are written as.
void WriteNameSetting(HANDLE contact, const char* module, const char* setting, const char* name);

// Adds to text (of size bytes), each on a line of its own, what the run's
// code page came to: one the system cannot use, and the lines of an import
// not valid in it.
void AppendCodePageNotes(char* text, size_t size, bool exporting);
// The same as a box of its own, for a run that shows no summary; nothing
// when there is nothing to say.
void ShowCodePageNotes(bool exporting);

// Shows, when names of the run lost characters, how many: one box.
void ShowLostNames(bool exporting);
