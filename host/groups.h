// The host's group list as it is stored: on the null contact, settings "0",
// "1", ... of module "CListGroups", each a text of one flags character and
// then the group's full name (levels joined by "\").
#pragma once

#include <climits>

#include "host/link.h"
#include "host/name_conversion.h"
#include "host/records.h"

// Reads entry number of the group list, asking for the type names are read
// as (DatabaseNameType); 0 with value filled, which the caller releases with
// FreeSetting; nonzero when the entry is missing (the list has ended there).
int ReadGroupEntry(int number, DBVARIANT* value);

// The full name an entry holds (its text after the flags character); null for
// an entry that is no text or is empty. While a run converts its names, the
// text of any text type, in the database's form, is kept in converted, of
// NameBufferSize bytes.
const char* GroupEntryName(const DBVARIANT& value, char* converted);

// Writes entry number as a new group of the full name name (in the form
// names are written in, DatabaseNameType), which shows closed; returns false
// when there is no memory for the value, and nothing is written.
bool WriteGroupEntry(int number, const char* name);

// Walks the group list from entry from up to the first missing entry (or
// end): calls visit(number, full name) for each entry, the name null for one
// that holds none, until visit returns true. Returns the number visit stopped
// at, else that of the first missing entry (or end).
template <typename Visit>
int WalkGroupList(Visit visit, int from = 0, int end = INT_MAX)
{
    int number = from;
    char converted[NameBufferSize];
    for (; number < end; ++number) {
        DBVARIANT value;
        if (ReadGroupEntry(number, &value) != 0)
            break;
        bool stop = visit(number, GroupEntryName(value, converted));
        FreeSetting(&value);
        if (stop)
            break;
    }
    return number;
}
