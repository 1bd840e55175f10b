// The profile store over SQLite: opening a profile, or refusing it with the reason.
#include "devhost/profile/sqlite_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "devhost/profile/open_elsewhere.h"
#include "devhost/profile/own_files.h"
#include "devhost/profile/paths.h"
#include "devhost/profile/profile_file.h"
#include "devhost/profile/sqlite_schema.h"

namespace devhost::profile {

namespace {

constexpr int HeaderSize = 100;
constexpr int UserVersionOffset = 60;
constexpr int ApplicationIdOffset = 68;

DWORD BigEndian32(const unsigned char* p)
{
    return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | DWORD{p[3]};
}

std::string SecondsText(int ms)
{
    char text[32];
    snprintf(text, sizeof text, ms % 1000 == 0 ? "%.0f" : "%.1f", ms / 1000.0);
    return std::string(text) + (ms == 1000 ? " second" : " seconds");
}

struct Closer {
    sqlite3* db;
    ~Closer()
    {
        if (db != nullptr)
            sqlite3_close(db);
    }
};

// One value of a query with a single row and column.
bool QueryInt(sqlite3* db, const char* sql, sqlite3_int64* out)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        return false;
    bool ok = sqlite3_step(s) == SQLITE_ROW;
    if (ok)
        *out = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return ok;
}

// The first fault SQLite's quick check finds, or empty when it finds none.
std::string QuickCheckFault(sqlite3* db)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &s, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    std::string fault;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(s, 0);
        fault = text == nullptr ? "no answer" : reinterpret_cast<const char*>(text);
        if (fault == "ok")
            fault.clear();
    } else {
        fault = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    return fault;
}

std::string DamagedText(const std::string& path, const std::string& fault)
{
    return "the profile " + path + " is damaged (SQLite's quick check: " + fault + ")" + LeftAsItIs;
}

// The folder in which SQLite makes its journal: beside the file that a link names.
std::string JournalFolder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path file = std::filesystem::canonical(path, ec);
    if (ec)
        file = path;
    return FolderOf(file.string());
}

// Why a file that carries appId and schema version is no profile this build
// reads; false, with why unset, when it is one. Asked of the file's header
// before SQLite opens it, and of SQLite under the lock.
bool IdentityRefused(const std::string& path, sqlite3_int64 appId, sqlite3_int64 version, Refusal* why)
{
    if (appId != ApplicationId) {
        *why = {OpenStatus::NotAProfile, path + " is an SQLite database but not a quorbel profile" + LeftAsItIs};
        return true;
    }
    if (version > SchemaVersion) {
        *why = {OpenStatus::NewerSchema, path + " was written by a newer quorbel (profile schema " +
                                             std::to_string(version) + "; this one reads schema " +
                                             std::to_string(SchemaVersion) + ")" + LeftAsItIs};
        return true;
    }
    return false;
}

// Looks at the file before SQLite does: SQLite would roll back a journal left
// beside a database that is not ours. fresh: there is no file, or an empty
// one, for a new profile. False, with why set, when the file is refused.
bool LookAtFile(const std::string& path, bool writing, bool* fresh, Refusal* why)
{
    ProfileFile file;
    if (!LookAtProfileFile(path, writing, &file, why))
        return false;
    *fresh = file.fresh;
    if (file.fresh)
        return true;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = {OpenStatus::Failed, "cannot open the profile " + path + ": " + strerror(errno)};
        return false;
    }
    unsigned char header[HeaderSize];
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    if (got != HeaderSize || memcmp(header, SqliteMagic, sizeof SqliteMagic) != 0) {
        *why = {OpenStatus::NotAProfile, path + " is not a quorbel profile (not an SQLite database)" + LeftAsItIs};
        return false;
    }
    if (IdentityRefused(path, BigEndian32(header + ApplicationIdOffset), BigEndian32(header + UserVersionOffset), why))
        return false;
    return !writing || RefuseUnwritable(path, true, JournalFolder(path), why);
}

// Opens the connection and takes the profile's lock, in a transaction left
// open for the checks; null, with why set, when either fails.
sqlite3* OpenLocked(const std::string& path, bool writing, bool fresh, int busyTimeoutMs, Refusal* why)
{
    // One connection, used by one thread: no locks inside SQLite, and no
    // count of its memory (that one is refused once SQLite runs, harmlessly).
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3* db = nullptr;
    int flags = (writing ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                (fresh ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    Closer closer{db};
    if (rc != SQLITE_OK) {
        int sys = db != nullptr ? sqlite3_system_errno(db) : 0;
        std::string reason = sys != 0 ? strerror(sys) : (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        *why = {OpenStatus::Failed,
                "cannot " + std::string(fresh ? "create" : "open") + " the profile " + path + ": " + reason};
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    if (writing && sqlite3_db_readonly(db, "main") == 1) {
        *why = {OpenStatus::ReadOnly, "the profile " + path + " is read-only: the file cannot be written"};
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);

    // The lock is taken here, in SQLite's normal locking mode, and then kept:
    // in exclusive locking mode SQLite never gives it back before the
    // connection closes. That mode is set only once the lock is held, as set
    // before it would also keep the shared lock of an opener that waits for
    // another, who waits for that shared lock in turn, so that two programs
    // started together could both wait out their timeouts. A reader takes the
    // shared lock with its first read.
    rc = sqlite3_exec(db, writing ? "BEGIN EXCLUSIVE" : "BEGIN; SELECT count(*) FROM sqlite_master", nullptr,
                      nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        *why = {OpenStatus::Busy, "the profile " + path + " is in use by another program (waited " +
                                      SecondsText(busyTimeoutMs) + "); try again when it has finished"};
        return nullptr;
    }
    if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT) {
        *why = {OpenStatus::NotAProfile,
                path + " is not a readable quorbel profile (" + sqlite3_errmsg(db) + ")" + LeftAsItIs};
        return nullptr;
    }
    if (rc != SQLITE_OK) {
        *why = {OpenStatus::Failed, "cannot open the profile " + path + ": " + sqlite3_errmsg(db)};
        return nullptr;
    }
    closer.db = nullptr;
    return db;
}

}  // namespace

bool SqliteStore::CheckContents(bool fresh, bool* created, Refusal* why)
{
    const std::string& path = path_;
    sqlite3* db = db_;
    auto refuse = [&](OpenStatus status, const std::string& message) {
        Exec("ROLLBACK");
        *why = {status, message};
        return false;
    };

    sqlite3_int64 pages = 0, pageSize = 0, appId = 0, version = 0, objects = 0, tables = 0;
    if (!QueryInt(db, "PRAGMA page_count", &pages) || !QueryInt(db, "PRAGMA page_size", &pageSize) ||
        !QueryInt(db, "PRAGMA application_id", &appId) || !QueryInt(db, "PRAGMA user_version", &version) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_master", &objects))
        return refuse(OpenStatus::NotAProfile, path + " is not a readable quorbel profile (" + sqlite3_errmsg(db) +
                                                   ")" + LeftAsItIs);
    if (!fresh) {
        // SQLite reads the missing end of a last page as zeros, and neither
        // its reads nor its integrity check notice that the rows there are
        // gone. Stated again now that a journal left behind has been played
        // back, under the lock.
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return refuse(OpenStatus::Failed, "cannot open the profile " + path + ": " + strerror(errno));
        sqlite3_int64 expected = pages * pageSize;
        if (st.st_size < expected)
            return refuse(OpenStatus::Damaged, "the profile " + path + " is damaged: it holds " +
                                                   std::to_string(st.st_size) + " bytes, but its header counts " +
                                                   std::to_string(pages) + " pages of " + std::to_string(pageSize) +
                                                   " bytes (" + std::to_string(expected) + ")" + LeftAsItIs);
    }
    *created = false;
    if (objects == 0 && appId == 0 && version == 0 && (fresh || pages <= 1)) {
        // A new file, or one whose creation was cut short and rolled back.
        if (!CreateTables(db))
            return refuse(OpenStatus::Failed, "cannot create the profile " + path + ": " + sqlite3_errmsg(db));
        *created = true;
    } else {
        Refusal identity;
        if (IdentityRefused(path, appId, version, &identity))
            return refuse(identity.status, identity.message);
        if (version < SettingRowsSchema ||
            !QueryInt(db,
                      "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('contacts', 'settings')",
                      &tables) ||
            tables != 2)
            return refuse(OpenStatus::NotAProfile, path + " is a damaged quorbel profile (its tables are missing)" +
                                                       LeftAsItIs);
        // A run that only reads cannot spread a fault, and SQLite reports one
        // on the pages it reads; the check is for a run that would write.
        unchecked_ = !readOnly_ && checkWhenChanged_;
        std::string fault = readOnly_ || unchecked_ ? std::string() : QuickCheckFault(db);
        if (!fault.empty())
            return refuse(OpenStatus::Damaged, DamagedText(path, fault));
    }
    if (!Exec("COMMIT"))
        return refuse(OpenStatus::Failed, "cannot " + std::string(*created ? "create" : "open") + " the profile " +
                                              path + ": " + sqlite3_errmsg(db));
    schema_ = *created ? SchemaVersion : static_cast<int>(version);
    return true;
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, int busyTimeoutMs, OpenStatus* status,
                                               std::string* error, Access access, bool checkWhenChanged)
{
    if (access == Access::Showing) {
        // What the plug-in's start writes is kept where it can be: not while
        // another program has the profile open.
        std::unique_ptr<SqliteStore> store =
            Open(path, busyTimeoutMs, status, error, Access::ReadWrite, checkWhenChanged);
        if (store != nullptr || (*status != OpenStatus::ReadOnly && *status != OpenStatus::InUse))
            return store;
        return Open(path, busyTimeoutMs, status, error, Access::ReadOnly);
    }
    const bool writing = access == Access::ReadWrite;
    Refusal why;
    bool fresh = false, created = false;
    std::unique_ptr<SqliteStore> store;
    if (LookAtFile(path, writing, &fresh, &why)) {
        if (sqlite3* db = OpenLocked(path, writing, fresh, busyTimeoutMs, &why)) {
            store.reset(new SqliteStore);   // from here its destructor closes the connection
            store->path_ = path;
            store->db_ = db;
            store->readOnly_ = !writing;
            store->checkWhenChanged_ = checkWhenChanged;
            std::string inUse = writing && !fresh ? WhyNotWritable(path, -1) : "";
            if (!inUse.empty()) {
                why = {OpenStatus::InUse, inUse};
                store.reset();
            } else if (!store->CheckContents(fresh, &created, &why)) {
                store.reset();
            } else if (store->schema_ == SchemaVersion && !store->PrepareStatements()) {
                why = {OpenStatus::Failed, "cannot open the profile " + path + ": " + sqlite3_errmsg(db)};
                store.reset();
            }
        }
    }
    if (store == nullptr) {
        *status = why.status;
        *error = why.message;
        return store;
    }
    *status = created ? OpenStatus::Created : OpenStatus::Opened;
    error->clear();
    return store;
}

bool SqliteStore::CheckBeforeChange()
{
    if (!unchecked_)
        return true;
    unchecked_ = false;
    const std::string fault = QuickCheckFault(db_);
    if (fault.empty())
        return true;
    failed_ = true;
    pending_.clear();
    failure_ = DamagedText(path_, fault);
    return false;
}

std::string SqliteStore::OwnFileAt(const std::string& profilePath, const std::string& target)
{
    static const SideFile files[] = {
        {"", "the profile itself"},
        {"-journal", "the profile's journal"},
        {"-wal", "the profile's WAL file"},
        {"-shm", "the profile's shared-memory file"},
    };
    return SideFileAt(profilePath, target, files, sizeof files / sizeof files[0]);
}

SqliteStore::~SqliteStore()
{
    Shut();
}

void SqliteStore::Shut()
{
    if (db_ == nullptr)
        return;
    if (inTransaction_)
        Exec("ROLLBACK");
    inTransaction_ = false;
    pending_.clear();
    FinalizeStatements();
    sqlite3_close(db_);
    db_ = nullptr;
}

void SqliteStore::FinalizeStatements()
{
    for (sqlite3_stmt** s :
         {&insertContact_, &insertRow_, &insertRows_, &writeSetting_, &deleteSetting_, &sameSetting_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    for (int i = 0; i < ContactColumnSlots; ++i) {
        sqlite3_finalize(writeColumn_[i]);
        sqlite3_finalize(sameColumn_[i]);
        writeColumn_[i] = sameColumn_[i] = nullptr;
    }
}

bool SqliteStore::Exec(const char* sql)
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteStore::Prepare(const char* sql, sqlite3_stmt** statement)
{
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK;
}


}  // namespace devhost::profile
