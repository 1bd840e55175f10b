// The profile store over SQLite: the changes of a run, written through as
// the host makes them.
#include "devhost/profile/sqlite_store.h"

#include <cstring>

#include <sqlite3.h>

#include "devhost/profile/sqlite_schema.h"

namespace devhost::profile {

namespace {

void BindBytes(sqlite3_stmt* s, int parameter, const std::string& bytes)
{
    // The texts outlive the statement's run: bound without a copy.
    if (bytes.empty())
        sqlite3_bind_zeroblob(s, parameter, 0);
    else
        sqlite3_bind_blob(s, parameter, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

void BindName(sqlite3_stmt* s, int parameter, const char* name)
{
    sqlite3_bind_blob(s, parameter, name, static_cast<int>(strlen(name)), SQLITE_STATIC);
}

// Binds a setting to the parameters 1 to 6 of a statement.
void BindSetting(sqlite3_stmt* s, DWORD id, const char* module, const char* setting, const Value& value)
{
    sqlite3_bind_int64(s, 1, id);
    BindName(s, 2, module);
    BindName(s, 3, setting);
    sqlite3_bind_int(s, 4, value.type);
    if (IsTextType(value.type)) {
        sqlite3_bind_int64(s, 5, 0);
        BindBytes(s, 6, value.text);
    } else {
        sqlite3_bind_int64(s, 5, value.number);
        sqlite3_bind_null(s, 6);
    }
}

// Binds a column's value, or null, to a parameter.
void BindColumn(sqlite3_stmt* s, int parameter, int column, const Value* value)
{
    if (value == nullptr)
        sqlite3_bind_null(s, parameter);
    else if (ContactColumns[column].type == DbvtText)
        BindBytes(s, parameter, value->text);
    else
        sqlite3_bind_int64(s, parameter, value->number);
}

// Whether a query bound by the caller gives a row; the statement is reset.
bool HasRow(sqlite3_stmt* s)
{
    bool row = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return row;
}

}  // namespace

bool SqliteStore::PrepareStatements()
{
    bool ok = Prepare("INSERT INTO contacts (id) VALUES (?1)", &insertContact_) &&
              Prepare("INSERT INTO settings (contact, module, name, type, number, text) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                      "ON CONFLICT (contact, module, name) DO UPDATE SET "
                      "type = excluded.type, number = excluded.number, text = excluded.text "
                      "WHERE type IS NOT excluded.type OR number IS NOT excluded.number "
                      "OR text IS NOT excluded.text",
                      &writeSetting_) &&
              Prepare("DELETE FROM settings WHERE contact = ?1 AND module = ?2 AND name = ?3", &deleteSetting_) &&
              Prepare("SELECT 1 FROM settings WHERE contact = ?1 AND module = ?2 AND name = ?3 AND type = ?4 "
                      "AND number = ?5 AND text IS ?6",
                      &sameSetting_);
    // A profile of the earlier schema opened for reading has no columns.
    if (!ok || schema_ < SchemaVersion)
        return ok;
    std::string values = "(?";
    for (int i = 0; i < ContactColumnCount; ++i)
        values += ", ?";
    values += ")";
    std::string insert = "INSERT INTO contacts (id, " + ColumnList() + ") VALUES ";
    ok = Prepare((insert + values).c_str(), &insertRow_);
    std::string batch = insert + values;
    for (size_t i = 1; i < PendingBatch; ++i)
        batch += ", " + values;
    ok = ok && Prepare(batch.c_str(), &insertRows_);
    for (int i = 0; ok && i < ContactColumnCount; ++i) {
        const char* column = ContactColumns[i].column;
        ok = Prepare(("UPDATE contacts SET " + std::string(column) + " = ?2 WHERE id = ?1").c_str(),
                     &writeColumn_[i]) &&
             Prepare(("SELECT 1 FROM contacts WHERE id = ?1 AND " + std::string(column) + " IS ?2").c_str(),
                     &sameColumn_[i]);
    }
    return ok;
}

bool SqliteStore::ReadyToWrite(bool change)
{
    if (failed_)
        return false;
    if (change && !CheckBeforeChange())
        return false;
    if (change && schema_ < SchemaVersion && !readOnly_) {
        // Its own transaction, unless the caller's is open already: then a
        // run that fails or is killed leaves the profile in the earlier schema.
        bool own = !inTransaction_;
        if ((own && !Exec("BEGIN")) || !UpgradeFromSettingRows(db_) || (own && !Exec("COMMIT"))) {
            if (own && sqlite3_get_autocommit(db_) == 0)
                Exec("ROLLBACK");
            Fail("the upgrade of the profile to schema " + std::to_string(SchemaVersion));
            return false;
        }
        schema_ = SchemaVersion;
        FinalizeStatements();   // made again below, with the columns
    }
    if (insertContact_ == nullptr && !PrepareStatements()) {
        Fail("the statements of its schema");
        return false;
    }
    return true;
}

void SqliteStore::Fail(const std::string& what)
{
    failed_ = true;
    pending_.clear();
    failure_ = "could not store " + what + " in the profile " + path_ + ": " + sqlite3_errmsg(db_);
    if (inTransaction_) {
        // SQLite may have rolled back already after a full disk or an I/O error.
        if (sqlite3_get_autocommit(db_) == 0)
            Exec("ROLLBACK");
        inTransaction_ = false;
        failure_ += "; nothing written since safety mode went off was kept, the profile holds what it held before";
    } else {
        failure_ += "; the profile holds what was stored before this change";
    }
}

bool SqliteStore::Step(sqlite3_stmt* statement, const std::string& what)
{
    int rc = sqlite3_step(statement);
    bool ok = rc == SQLITE_DONE;
    if (!ok)
        Fail(what);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
}

bool SqliteStore::StepFullyBound(sqlite3_stmt* statement, const char* what)
{
    int rc = sqlite3_step(statement);
    bool ok = rc == SQLITE_DONE;
    if (!ok)
        Fail(what);
    sqlite3_reset(statement);
    return ok;
}

int SqliteStore::UsualColumn(DWORD id, const char* module, const char* setting) const
{
    return id == 0 || schema_ < SchemaVersion ? -1 : ContactColumnOf(module, setting);
}

int SqliteStore::ColumnFor(int usual, const Value& value)
{
    return usual >= 0 && ContactColumns[usual].type == value.type ? usual : -1;
}

void SqliteStore::FlushPending()
{
    // Bound in place: the rows' texts stay until their statement has run.
    auto bind = [](sqlite3_stmt* s, int first, const PendingRow& row) {
        sqlite3_bind_int64(s, first, row.id);
        for (int i = 0; i < ContactColumnCount; ++i) {
            if (!row.set[i])
                sqlite3_bind_null(s, first + i + 1);
            else if (ContactColumns[i].type == DbvtText)
                BindBytes(s, first + i + 1, row.text[i]);
            else
                sqlite3_bind_int64(s, first + i + 1, row.number[i]);
        }
    };
    constexpr int RowParameters = ContactColumnCount + 1;
    if (pending_.size() == PendingBatch) {
        for (size_t r = 0; r < PendingBatch; ++r)
            bind(insertRows_, static_cast<int>(r) * RowParameters + 1, pending_[r]);
        StepFullyBound(insertRows_, "a new contact");
    } else {
        for (size_t r = 0; r < pending_.size() && !failed_; ++r) {
            bind(insertRow_, 1, pending_[r]);
            StepFullyBound(insertRow_, "a new contact");
        }
    }
    pending_.clear();
}

bool SqliteStore::IsPending(DWORD id) const
{
    for (const PendingRow& row : pending_)
        if (row.id == id)
            return true;
    return false;
}

void SqliteStore::ContactAdded(DWORD id)
{
    if (!ReadyToWrite(true))
        return;
    // Inside a transaction nothing is kept before the commit, so the rows can
    // wait for their settings; outside one, each change is stored as it comes.
    if (inTransaction_ && !readOnly_) {
        if (pending_.size() == PendingBatch)
            FlushPending();
        if (failed_)
            return;
        // Assigned, not emplaced: clang cannot construct the nested row in place.
        PendingRow row;
        row.id = id;
        pending_.push_back(std::move(row));
        return;
    }
    FlushPending();
    if (failed_)
        return;
    sqlite3_bind_int64(insertContact_, 1, id);
    Step(insertContact_, "a new contact");
}

bool SqliteStore::Holds(DWORD id, const char* module, const char* setting, const Value& value)
{
    int column = ColumnFor(UsualColumn(id, module, setting), value);
    if (column < 0) {
        BindSetting(sameSetting_, id, module, setting, value);
        return HasRow(sameSetting_);
    }
    sqlite3_bind_int64(sameColumn_[column], 1, id);
    BindColumn(sameColumn_[column], 2, column, &value);
    return HasRow(sameColumn_[column]);
}

void SqliteStore::WriteRow(DWORD id, const char* module, const char* setting, const Value& value)
{
    BindSetting(writeSetting_, id, module, setting, value);
    Step(writeSetting_, std::string("the setting ") + module + "/" + setting);
}

void SqliteStore::WriteColumn(DWORD id, int column, const Value* value)
{
    sqlite3_bind_int64(writeColumn_[column], 1, id);
    BindColumn(writeColumn_[column], 2, column, value);
    Step(writeColumn_[column],
         std::string("the setting ") + ContactColumns[column].module + "/" + ContactColumns[column].setting);
}

void SqliteStore::SettingWritten(DWORD id, const char* module, const char* setting, const Value& value)
{
    if (!ReadyToWrite(false))
        return;
    // A profile opened for reading takes a setting written again with the
    // value it holds (as the plug-in's start does): nothing changes. Nor is
    // a profile of the earlier schema upgraded for it, nor one checked
    // whose check waits for a change.
    if ((readOnly_ || schema_ < SchemaVersion || unchecked_) && Holds(id, module, setting, value))
        return;
    if (!ReadyToWrite(true))
        return;
    const int usual = UsualColumn(id, module, setting);
    const int column = ColumnFor(usual, value);
    if (!pending_.empty() && pending_.back().id == id && column >= 0) {
        PendingRow& row = pending_.back();
        row.set[column] = true;
        row.number[column] = value.number;
        row.text[column] = value.text;
        return;
    }
    // The column is written in the contact's row, which must be there: an
    // earlier contact's setting, or a usual setting of another type (a row,
    // and the column cleared below).
    if (usual >= 0 && IsPending(id))
        FlushPending();
    if (failed_)
        return;
    if (column >= 0) {
        // It may have been a row, with another type, before.
        WriteColumn(id, column, &value);
        if (!failed_) {
            sqlite3_bind_int64(deleteSetting_, 1, id);
            BindName(deleteSetting_, 2, module);
            BindName(deleteSetting_, 3, setting);
            Step(deleteSetting_, std::string("the setting ") + module + "/" + setting);
        }
        return;
    }
    if (usual >= 0)
        WriteColumn(id, usual, nullptr);
    if (!failed_)
        WriteRow(id, module, setting, value);
}

void SqliteStore::SafetyMode(int on)
{
    if (failed_)
        return;
    if (on == 0) {
        if (inTransaction_)
            return;
        if (!Exec("BEGIN")) {
            Fail("the start of a transaction");
            return;
        }
        inTransaction_ = true;
    } else if (inTransaction_) {
        FlushPending();
        if (failed_)
            return;
        if (!Exec("COMMIT")) {
            Fail("the changes made while safety mode was off");
            return;
        }
        inTransaction_ = false;
    }
}

bool SqliteStore::Close()
{
    if (db_ == nullptr)
        return !failed_;
    if (inTransaction_ && !failed_) {
        FlushPending();
        if (!failed_ && !Exec("COMMIT"))
            Fail("the changes made while safety mode was off");
        inTransaction_ = false;
    }
    Shut();
    return !failed_;
}

}  // namespace devhost::profile
