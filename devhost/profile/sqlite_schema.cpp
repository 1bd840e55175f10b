// The profile's tables, made new or upgraded from the earlier schema.
#include "devhost/profile/sqlite_schema.h"

#include <cstdio>
#include <cstring>

#include <sqlite3.h>

#include "devhost/core/settings_table.h"
#include "devhost/profile/sqlite_store.h"
#include "host/names.h"

namespace devhost::profile {

// Defines how a profile is laid out on disk, and builds that layout by one of two routes. One
// table of columns drives both: CreateTables makes it for an empty database,
// UpgradeFromSettingRows adds the columns to existing contacts and moves matching setting rows
// into them. Each route stamps the schema version last and leaves the transaction to its caller.
// An entry's position is also its index in the store's pending rows and statement arrays, so the
// order here and in ColumnList must agree.
const ContactColumn ContactColumns[ContactColumnCount] = {
    {ProtocolModule, ProtocolSetting, DbvtText, "protocol"},
    {IcqModule, UinSetting, DbvtDword, "uin"},
    {JabberModule, JidSetting, DbvtText, "jid"},
    {ClistModule, MyHandleSetting, DbvtText, "nick"},
    {ClistModule, GroupSetting, DbvtText, "grp"},
    {ClistModule, HiddenSetting, DbvtByte, "hidden"},
};

namespace {

// Texts are the host's 8-bit texts, kept as bytes: no encoding is assumed.
const char* ColumnType(const ContactColumn& c)
{
    return c.type == DbvtText ? "BLOB" : "INTEGER";
}

bool Exec(sqlite3* db, const std::string& sql)
{
    // sqlite3_exec runs statements separated by semicolons in turn and stops at the first that
    // fails, so one string can carry several.
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool MarkSchema(sqlite3* db)
{
    // Both values live in the database header, so a rollback undoes them together with the table
    // changes.
    char pragmas[128];
    snprintf(pragmas, sizeof pragmas, "PRAGMA application_id = %d; PRAGMA user_version = %d;", ApplicationId,
             SchemaVersion);
    return Exec(db, pragmas);
}

// Runs sql once for each column, with the column's module, setting and type bound to ?1, ?2, ?3.
bool ForEachColumn(sqlite3* db, const ContactColumn& c, const std::string& sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        return false;
    // Bound as blobs because module and name are stored as blobs, and SQLite never finds a text
    // equal to a blob.
    sqlite3_bind_blob(s, 1, c.module, static_cast<int>(strlen(c.module)), SQLITE_STATIC);
    sqlite3_bind_blob(s, 2, c.setting, static_cast<int>(strlen(c.setting)), SQLITE_STATIC);
    sqlite3_bind_int(s, 3, c.type);
    // An UPDATE or DELETE that matches no row also ends in SQLITE_DONE, so a setting nobody has is
    // no failure.
    bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    return ok;
}

}  // namespace

int ContactColumnOf(const char* module, const char* setting)
{
    // Asked for every setting a run writes: the first letter rules out most columns at once.
    for (int i = 0; i < ContactColumnCount; ++i)
        if (ContactColumns[i].setting[0] == setting[0] && SameText(ContactColumns[i].setting, setting) &&
            SameText(ContactColumns[i].module, module))
            return i;
    return -1;
}

std::string ColumnList()
{
    std::string list;
    for (const ContactColumn& c : ContactColumns)
        list += std::string(list.empty() ? "" : ", ") + c.column;
    return list;
}

bool CreateTables(sqlite3* db)
{
    // Id 0 is barred here because settings uses contact 0 for the global settings.
    std::string contacts = "CREATE TABLE contacts (id INTEGER PRIMARY KEY CHECK (id > 0)";
    for (const ContactColumn& c : ContactColumns)
        contacts += std::string(", ") + c.column + " " + ColumnType(c);
    contacts += ");";
    return Exec(db, contacts +
                        "CREATE TABLE settings ("
                        "  contact INTEGER NOT NULL,"   // 0: the null contact's global settings
                        "  module BLOB NOT NULL,"
                        "  name BLOB NOT NULL,"
                        "  type INTEGER NOT NULL,"      // the DBVARIANT type byte
                        "  number INTEGER NOT NULL,"    // byte, word or double word
                        "  text BLOB,"                  // type 255
                        "  PRIMARY KEY (contact, module, name)"
                        ") WITHOUT ROWID;") &&
           MarkSchema(db);
}

bool UpgradeFromSettingRows(sqlite3* db)
{
    // Copy before delete: a nick row of contact 7 fills its nick column, then goes. A row of
    // another type stays in settings and leaves the column null; global rows stay too, as contact
    // 0 is not in contacts.
    for (const ContactColumn& c : ContactColumns) {
        const char* value = c.type == DbvtText ? "text" : "number";
        if (!Exec(db, std::string("ALTER TABLE contacts ADD COLUMN ") + c.column + " " + ColumnType(c)) ||
            !ForEachColumn(db, c,
                           std::string("UPDATE contacts SET ") + c.column + " = (SELECT " + value +
                               " FROM settings WHERE contact = contacts.id AND module = ?1 AND name = ?2 AND "
                               "type = ?3)") ||
            !ForEachColumn(db, c,
                           "DELETE FROM settings WHERE module = ?1 AND name = ?2 AND type = ?3 AND "
                           "contact IN (SELECT id FROM contacts)"))
            return false;
    }
    return MarkSchema(db);
}

}  // namespace devhost::profile
