// One contact as one line of a CLB or CDB export file.
#pragma once

#include "host/platform.h"

// Results of WriteContactLine.
constexpr int LineWritten = 0;       // the line was written in full
constexpr int LineWriteFailed = 1;   // the write put fewer bytes than the line holds; GetLastError says why (0: unknown)
constexpr int LineTooLong = 2;       // the line would be too long; nothing written
constexpr int LineNoIdentifier = 3;  // no UIN (nor, in CDB mode, jid); nothing written
constexpr int LineHidden = 4;        // hidden, and hidden contacts are left out; nothing written

constexpr int LineFieldSize = 500;   // a field: at most 499 characters and the NUL
constexpr int LineSize = 500;        // a line, line end included: at most 499 characters
// The three fields of a line together: what is left of 493 characters by the
// longer line end (CR CR LF), the four separators and 2 more.
constexpr size_t LineFieldsLimit = 484;

// Protocol kind of a contact's identifier; indexes ProtocolNames.
enum ProtocolKind { ProtocolNone = -1, ProtocolIcq = 0, ProtocolJabber = 1, ProtocolMmp = 2, ProtocolMsn = 3 };
extern const char* const ProtocolNames[4];

// Writes the contact as one line, CLB or CDB as "FormatGSICQ" says, with a
// single write call; returns one of the Line* results.
int WriteContactLine(HANDLE contact, HANDLE file);
// The same for the first line of a file. The import passes over a UTF-8
// byte-order mark at the start of a file, so a CLB line that itself begins
// with those three bytes (a group's name) gets one mark in front to pass over.
int WriteFirstContactLine(HANDLE contact, HANDLE file);

// 0 for a null or empty name; the number of the first "CListGroups" entry
// whose full name is name (case-sensitive), plus 1; -1 when none matches.
int FindGroupPosition(const char* name);

// While an export runs, FindGroupPosition answers from one walk of the group
// list, which nothing changes until the export ends; outside it, it walks.
void BeginExportLookups();
void EndExportLookups();

// Replaces every ";" of text by ":", in place.
void ReplaceSemicolons(char* text);
// Replaces every CR and LF of text by a space, in place, so that a field
// never ends its line early.
void ReplaceLineBreaks(char* text);
