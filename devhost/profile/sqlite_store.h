// The stand-in messenger's profile: its contacts, their settings and the
// global settings, kept in an SQLite database file between runs.
//
// The host keeps serving every read from memory; the store is told of each
// change (devhost::Persistence) and writes it through. Safety mode maps onto
// transactions: while it is on, each write is committed on its own; while it
// is off, writes gather in one transaction that is committed when it comes
// back on, so a run killed in between leaves the profile as it was. A
// contact's usual settings are kept in its own row (devhost/profile/sqlite_schema.h);
// inside a transaction a new contact's row is written once, when its usual
// settings are in.
//
// A profile of the earlier schema is read as it is and upgraded in place
// before the first change is stored, in one transaction: its own, or the
// run's when safety mode is off.
//
// One process owns a profile at a time: the store takes SQLite's exclusive
// lock when it opens the file and keeps it until it closes, so that no other
// process can read a state that this one is about to change, nor write under
// it. A second process waits for the lock up to its busy timeout. A profile
// opened only for reading is shared with other readers, and no writer gets
// it before they have closed it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devhost/profile/profile_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace devhost::profile {

// The first bytes of every SQLite database file: "SQLite format 3" and a NUL.
constexpr char SqliteMagic[16] = "SQLite format 3";

// The schema this build reads and writes (PRAGMA user_version).
constexpr int SchemaVersion = 2;
// Marks the file as a profile (PRAGMA application_id): "QRB1".
constexpr int ApplicationId = 0x51524231;
// The usual settings a contact's row holds (devhost/profile/sqlite_schema.h).
constexpr int ContactColumnSlots = 6;

class SqliteStore : public ProfileStore {
public:
    ~SqliteStore() override;

    // Opens the profile at path, or, for writing, creates it when no file is
    // there (or an empty one); Access::Showing opens it for writing, or for
    // reading when it cannot be written. On failure the result is null,
    // status says why and error holds a message for the user.
    //
    // checkWhenChanged (for a run that changes at most the plug-in's
    // bookkeeping, as an export): SQLite's quick check of a profile opened
    // for writing is left until the run first changes it, as a run that
    // changes nothing cannot spread a fault; a profile that fails the check
    // then is not changed at all, and the run's failure says it is damaged.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, int busyTimeoutMs, OpenStatus* status,
                                             std::string* error, Access access = Access::ReadWrite,
                                             bool checkWhenChanged = false);

    // Fills host, which the caller has just reset, with the profile's
    // contacts in their order and with their handles, and with every setting,
    // without telling anyone; then attaches the store to it for the writes
    // that follow. False, with error set, when the profile cannot be read.
    bool LoadInto(Host& host, std::string* error) override;

    // The profile keeps its code page among its settings (host_codepage.h).
    bool TextsCodePage(const Host& host, int* cp, std::string* error) const override;
    CodePageChange ChangeCodePage(Host& host, int to, bool force, SettingFilter fileNames) override;

    // Which of the profile's own files target is: the profile itself, or one
    // SQLite keeps beside it (its journal, WAL and shared-memory files). As
    // OwnFileAt of profile_store.h.
    static std::string OwnFileAt(const std::string& profilePath, const std::string& target);

    // Persistence.
    void ContactAdded(DWORD id) override;
    void SettingWritten(DWORD id, const char* module, const char* setting, const Value& value) override;
    void SafetyMode(int on) override;

    // True once a write could not be stored; from then on nothing more is
    // written, so the profile keeps its last committed state.
    bool Failed() const override { return failed_; }
    bool ReadOnly() const override { return readOnly_; }
    // What went wrong, for the user: which change, why, and what the profile holds.
    const std::string& Failure() const override { return failure_; }

    // Ends the run: a transaction still open is committed (or rolled back
    // after a failure) and the file is closed. False when something of this
    // run was not stored.
    bool Close() override;

private:
    // A new contact whose row is not written yet: its id and its usual settings.
    struct PendingRow {
        DWORD id = 0;
        bool set[ContactColumnSlots] = {};
        DWORD number[ContactColumnSlots] = {};
        std::string text[ContactColumnSlots];
    };

    SqliteStore() = default;
    bool Exec(const char* sql);
    bool Prepare(const char* sql, sqlite3_stmt** statement);
    void Fail(const std::string& what);
    bool Step(sqlite3_stmt* statement, const std::string& what);
    // As Step, for a statement whose every parameter is bound again before
    // each run (a new contact's row, one a contact): its bindings are left.
    bool StepFullyBound(sqlite3_stmt* statement, const char* what);
    // Open's steps once the connection holds the lock: the file's size, its
    // identity and schema (or a new schema), each refusal rolled back; then
    // the statements every write uses.
    bool CheckContents(bool fresh, bool* created, Refusal* why);
    bool PrepareStatements();
    // Before the first change of a profile whose quick check was left until
    // then: the check; false, with the store failed and failure_ saying the
    // profile is damaged, when it finds a fault.
    bool CheckBeforeChange();
    // Before a write: the statements are made and, for a change, a profile
    // not checked yet is checked and one of the earlier schema upgraded.
    // False after a failure.
    bool ReadyToWrite(bool change);
    void FinalizeStatements();
    // The column that keeps a setting of contact id of its usual type, or -1.
    int UsualColumn(DWORD id, const char* module, const char* setting) const;
    // The column the setting goes to with this value (usual from
    // UsualColumn), or -1 for a row of settings.
    static int ColumnFor(int usual, const Value& value);
    // Whether the profile holds the setting with this value already.
    bool Holds(DWORD id, const char* module, const char* setting, const Value& value);
    void WriteRow(DWORD id, const char* module, const char* setting, const Value& value);
    void WriteColumn(DWORD id, int column, const Value* value);
    // Writes the rows of the pending contacts, if there are any.
    void FlushPending();
    // Whether contact id's row is among the pending ones, not in the profile yet.
    bool IsPending(DWORD id) const;
    bool LoadContacts(Host& host, std::string* error);
    bool LoadSettings(Host& host, std::string* error);
    // Rolls back what is still open, and closes the connection.
    void Shut();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insertContact_ = nullptr;
    sqlite3_stmt* insertRow_ = nullptr;       // a contact's row with its usual settings
    sqlite3_stmt* insertRows_ = nullptr;      // PendingBatch of them in one statement
    sqlite3_stmt* writeSetting_ = nullptr;
    sqlite3_stmt* deleteSetting_ = nullptr;
    sqlite3_stmt* sameSetting_ = nullptr;   // whether a setting holds a value already
    sqlite3_stmt* writeColumn_[ContactColumnSlots] = {};
    sqlite3_stmt* sameColumn_[ContactColumnSlots] = {};
    std::string path_;
    int schema_ = SchemaVersion;
    bool inTransaction_ = false;
    bool readOnly_ = false;      // opened for reading only
    bool checkWhenChanged_ = false;
    bool unchecked_ = false;     // its quick check waits for the first change
    bool failed_ = false;
    // New contacts of a transaction, written PendingBatch rows at a time:
    // one statement for them all keeps SQLite's cursor on the table's last
    // page instead of opening and seeking it for every contact.
    static constexpr size_t PendingBatch = 64;
    std::vector<PendingRow> pending_;
    std::string failure_;
};

}  // namespace devhost::profile
