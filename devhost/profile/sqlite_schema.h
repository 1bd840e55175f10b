// The profile's tables: a contact's usual settings in its own row, every
// other setting in a row of its own; and the step from the earlier schema.
#pragma once

#include <string>

#include "devhost/profile/sqlite_store.h"
#include "host/records.h"

struct sqlite3;

namespace devhost::profile {

// A setting kept in a column of the contact's row, when it has this type;
// with another type it is a row of settings like any other.
struct ContactColumn {
    const char* module;
    const char* setting;
    BYTE type;
    const char* column;
};

constexpr int ContactColumnCount = ContactColumnSlots;
extern const ContactColumn ContactColumns[ContactColumnCount];

// The schema of a profile whose contacts table holds only the ids.
constexpr int SettingRowsSchema = 1;

// The column of a contact's setting (an index of ContactColumns), or -1.
int ContactColumnOf(const char* module, const char* setting);

// Makes the tables of this build's schema and marks the file; false on failure.
bool CreateTables(sqlite3* db);

// Brings a profile of schema SettingRowsSchema to this build's, inside the
// transaction the caller holds: the columns added, the usual settings moved
// from their rows into them, the schema version set. False on failure.
bool UpgradeFromSettingRows(sqlite3* db);

// The SQL that lists a contact's columns, "protocol, uin, ..." (for statements).
std::string ColumnList();

}  // namespace devhost::profile
