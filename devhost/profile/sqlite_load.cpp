// The profile store over SQLite: a profile read into the host at the start of a run.
#include "devhost/profile/sqlite_store.h"

#include <algorithm>

#include <sqlite3.h>

#include "devhost/profile/host_codepage.h"
#include "devhost/profile/sqlite_schema.h"

namespace devhost::profile {

namespace {

// The column's bytes into out, whose space the next row reuses.
void ColumnBytes(sqlite3_stmt* s, int column, std::string* out)
{
    // The pointer is fetched before the size, the order SQLite advises, so that the count belongs
    // to the bytes as a blob. A NULL and a zero-length blob both give a null pointer, and both
    // leave out empty.
    const void* bytes = sqlite3_column_blob(s, column);
    int size = sqlite3_column_bytes(s, column);
    if (bytes == nullptr)
        out->clear();
    else
        out->assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

// A stored value as the host holds it: a number cut to its type's width; false for a type the host does not know.
bool ValueOf(sqlite3_stmt* s, int typeColumn, int numberColumn, int textColumn, BYTE type, Value* v)
{
    v->type = typeColumn >= 0 ? static_cast<BYTE>(sqlite3_column_int(s, typeColumn)) : type;
    DWORD mask = 0;
    switch (v->type) {
    case DbvtByte: mask = 0xff; break;
    case DbvtWord: mask = 0xffff; break;
    case DbvtDword: mask = 0xffffffffu; break;
    case DbvtText:
    case DbvtUtf8: ColumnBytes(s, textColumn, &v->text); v->number = 0; return true;
    default: return false;
    }
    v->number = static_cast<DWORD>(sqlite3_column_int64(s, numberColumn)) & mask;
    v->text.clear();
    return true;
}

// How many contacts the profile's table may hold: its highest id, which
// SQLite finds at the end of the table, never more than its pages could
// hold rows (a row takes six bytes at the least); 0 when it cannot tell.
size_t ContactsAtMost(sqlite3* db)
{
    sqlite3_int64 highest = 0, pages = 0, pageSize = 0;
    auto query = [db](const char* sql, sqlite3_int64* out) {
        sqlite3_stmt* s = nullptr;
        bool ok = sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW;
        if (ok)
            *out = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return ok;
    };
    if (!query("SELECT max(id) FROM contacts", &highest) || !query("PRAGMA page_count", &pages) ||
        !query("PRAGMA page_size", &pageSize) || highest <= 0 || pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<size_t>(std::min(highest, pages * pageSize / 6));
}

}  // namespace

bool SqliteStore::LoadContacts(Host& host, std::string* error)
{
    std::string sql = schema_ < SchemaVersion ? "SELECT id FROM contacts ORDER BY id"
                                               : "SELECT id, " + ColumnList() + " FROM contacts ORDER BY id";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        *error = "cannot read the profile " + path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    // The contacts' table made once to its size, not doubled as it fills.
    host.ReserveContacts(ContactsAtMost(db_));
    // The columns' names resolved once, and the columns taken in the order
    // of their keys, so that each contact's list is made at once from its
    // row; each text goes from SQLite's row into the list without a copy of
    // its own.
    int order[ContactColumnCount];
    uint32_t keys[ContactColumnCount];
    for (int i = 0; i < ContactColumnCount; ++i) {
        keys[i] = host.NameKey(ContactColumns[i].module, ContactColumns[i].setting);
        order[i] = i;
    }
    std::sort(order, order + ContactColumnCount, [&keys](int a, int b) { return keys[a] < keys[b]; });
    LoadedSetting row[ContactColumnCount];
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        HANDLE contact = host.AddContactWithId(static_cast<DWORD>(sqlite3_column_int64(s, 0)));
        size_t count = 0;
        for (int n = 0; schema_ >= SchemaVersion && n < ContactColumnCount; ++n) {
            const int i = order[n];
            const BYTE type = ContactColumns[i].type;
            // The column's value taken once: each call on the row looks the
            // column up again. Read without SQLite's mutex, which is safe
            // for the one thread that uses the connection.
            sqlite3_value* value = sqlite3_column_value(s, i + 1);
            if (sqlite3_value_type(value) == SQLITE_NULL)
                continue;
            LoadedSetting& setting = row[count++];
            setting.key = keys[i];
            setting.type = type;
            if (type == DbvtText) {
                const void* bytes = sqlite3_value_blob(value);
                setting.length = bytes == nullptr ? 0 : static_cast<size_t>(sqlite3_value_bytes(value));
                setting.text = static_cast<const char*>(bytes);
                setting.number = 0;
            } else {
                DWORD mask = type == DbvtByte ? 0xff : type == DbvtWord ? 0xffff : 0xffffffffu;
                setting.number = static_cast<DWORD>(sqlite3_value_int64(value)) & mask;
                setting.text = nullptr;
                setting.length = 0;
            }
        }
        host.SetLoadedAll(contact, row, count);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        *error = "cannot read the profile " + path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool SqliteStore::LoadSettings(Host& host, std::string* error)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT contact, module, name, type, number, text FROM settings", -1, &s,
                           nullptr) != SQLITE_OK) {
        *error = "cannot read the profile " + path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    int rc;
    Value v;
    std::string module, name;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        DWORD contact = static_cast<DWORD>(sqlite3_column_int64(s, 0));
        ColumnBytes(s, 1, &module);
        ColumnBytes(s, 2, &name);
        // Contact 0 stands for the global settings, which the host keeps under the null handle. A
        // row of an unknown type is passed over without failing the load.
        if (ValueOf(s, 3, 4, 5, 0, &v))
            host.Set(contact == 0 ? nullptr : Host::HandleOf(contact), module.c_str(), name.c_str(), v, false);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        *error = "cannot read the profile " + path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool SqliteStore::LoadInto(Host& host, std::string* error)
{
    // Detached while loading, so that nothing read from the profile can come back to the store as
    // a write. After a failure the host stays detached and may be partly filled.
    host.SetPersistence(nullptr);
    // Contacts go first, since the settings that follow refer to them by handle.
    if (!LoadContacts(host, error) || !LoadSettings(host, error))
        return false;
    host.SetPersistence(this);
    return true;
}

bool SqliteStore::TextsCodePage(const Host& host, int* cp, std::string* error) const
{
    return SettingCodePage(host, cp, error);
}

CodePageChange SqliteStore::ChangeCodePage(Host& host, int to, bool force, SettingFilter fileNames)
{
    return ChangeSettingCodePage(host, to, force, fileNames);
}

}  // namespace devhost::profile
