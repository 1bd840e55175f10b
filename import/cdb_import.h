// The import of a CDB list, line by line, into the host's database.
#pragma once

#include <cstddef>

#include "clb/reader.h"
#include "clb/record.h"

// What the lines of a CDB list came to beyond the contacts imported.
struct CdbImportCounts {
    bool cdbList;                // the file was a CDB list
    int imported;                // ICQ and Jabber contacts created
    int jabberImported;          // of them, Jabber contacts
    int mmpLines;                // good lines passed over for their protocol
    int msnLines;
};

// Reads the rest of input as a CDB list, its first line numbered 1, and
// creates its ICQ and Jabber contacts; lines of a protocol the messenger
// does not take are counted, not reported.
void ImportCdbLines(ClbInput* input, CdbImportCounts* counts);

// Ends summary (of summarySize bytes, its text already there) with the line
// of the lines passed over for their protocol, when there were any.
void AddPassedOverLine(char* summary, size_t summarySize, const CdbImportCounts& counts);

// Tells a host that links the plug-in in what the counts are, before the
// summary's own report.
void ReportCdbCounts(const CdbImportCounts& counts);

// Adds the contact of a good CLB record with the import's checks of its
// UIN; returns 1 when one was created (import/driver.cpp).
int AddRecord(const ClbRecord& record, int lineNumber);
