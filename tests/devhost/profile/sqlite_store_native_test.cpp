// The SQLite profile behind the stand-in messenger: what it keeps between
// runs, how safety mode maps onto transactions, and which files it refuses.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "devhost/profile/profile_file.h"
#include "devhost/profile/sqlite_store.h"
#include "host/names.h"
#include "tests/support/fixture.h"
#include "tests/support/profile_runs.h"

using devhost::Host;
using devhost::Value;
using devhost::profile::Access;
using devhost::profile::OpenStatus;
using devhost::profile::SqliteStore;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// Everything the host holds, each contact headed by its handle.
std::string Dump(const Host& host)
{
    return testing_support::DumpHost(host, true);
}

// What a second program sees when it opens the file on its own.
struct RawDb {
    sqlite3* db = nullptr;
    // Opened without the create flag, so a wrong path can't leave a new, empty file behind. The
    // result isn't looked at here: an open that failed, or a file that is locked, shows up as an
    // error from the first statement run on the connection.
    explicit RawDb(const std::string& path) { sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr); }
    // Closing a null handle does nothing, so this holds even when SQLite could not allocate a
    // connection. A test has to let a RawDb go out of scope before it opens the same file through
    // the store again.
    ~RawDb() { sqlite3_close(db); }
    int Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    // Gives the first column of the first row as text. No row and a NULL both give an empty
    // string, while a failure gives a string that starts with "error: ", so a test can compare the
    // result directly and see SQLite's own message when it differs.
    std::string Text(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        std::string out;
        // No busy timeout is set on this connection, so a lock held by another one is reported at
        // once and not waited for. Preparing has to read the schema, so a locked file can fail
        // here already, before any step.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            return "error: " + std::string(sqlite3_errmsg(db));
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            out = "error: " + std::string(sqlite3_errmsg(db));
        // The statement must be finalized before the destructor runs: sqlite3_close refuses to
        // close a connection that still has statements, and the file would stay open.
        sqlite3_finalize(s);
        return out;
    }
};

// Each test works on the one path given by Path() and on the fixture's one host. Stores come and
// go on them: a test writes through the host, closes the store, opens another and compares what
// the host holds now with an earlier Dump.
class ProfileStoreTest : public HostTest {
protected:
    std::string Path() const { return TempPath("profile.db"); }

    // Opens the profile and fills the host from it. A wrong status is only recorded, but a null
    // store throws, because ASSERT macros can't be used in a function that returns a value and the
    // callers use the pointer without checking it.
    std::unique_ptr<SqliteStore> OpenInto(OpenStatus expected = OpenStatus::Opened, int timeoutMs = 1000)
    {
        OpenStatus status;
        std::string error;
        auto store = SqliteStore::Open(Path(), timeoutMs, &status, &error);
        EXPECT_EQ(status, expected) << error;
        if (store == nullptr)
            throw std::runtime_error("the profile did not open: " + error);
        // The host is emptied before loading, so what it holds afterwards comes from the file
        // alone. It keeps that content once the store is closed, which is why tests can write
        // OpenInto()->Close() and dump the host afterwards.
        host().Reset();
        std::string loadError;
        EXPECT_TRUE(store->LoadInto(host(), &loadError)) << loadError;
        return store;
    }

    // While it is off, writes gather in one transaction; switching it on again commits them. Tests
    // that leave it off show what becomes of an unfinished transaction.
    void SafetyMode(int on) { testing_support::SetSafetyMode(host(), on); }

    void RunAndKill(const std::function<void()>& body) { testing_support::RunAndKill(body); }

    // A small profile: two contacts and a group, committed.
    std::string MakeProfile()
    {
        // Close's result is checked because a failed write would otherwise surface much later, as
        // a puzzling difference in some test that compares against the returned dump.
        auto store = OpenInto(OpenStatus::Created);
        testing_support::AddSmallProfile(host());
        EXPECT_TRUE(store->Close()) << store->Failure();
        return Dump(host());
    }
};

TEST_F(ProfileStoreTest, KeepsContactsHandlesOrderAndEveryValueTypeAcrossRuns)
{
    auto store = OpenInto(OpenStatus::Created);
    HANDLE first = host().AddContact();
    HANDLE second = host().AddContact();
    HANDLE third = host().AddContact();
    // The three numbers lie in the upper half of their width: 200 is above 127, 40072 above 32767
    // and 4294967295 is the largest 32-bit value. Passing through a signed type of the same width
    // would bring them back changed.
    host().SetByte(first, "CList", "Hidden", 200);
    host().SetWord(first, "ICQ", "ApparentMode", 40072);
    host().SetDword(first, "ICQ", "UIN", 4294967295u);
    host().SetText(first, "CList", "MyHandle", std::string("Zo\xeb; \"x\" 'y'\x01\xff", 13));
    host().SetText(second, "CList", "Group", "");
    host().SetText(third, "Protocol", "p", "JABBER");
    host().SetText(second, "CList", "Group", "A\\B");   // rewritten: the last value counts
    // Names and texts that would change a statement if they were pasted into it.
    host().SetText(third, "x'); DROP TABLE contacts; --", "n'ame", "'); DELETE FROM settings; --");
    host().AddGroup("Friends");
    host().AddGroup("Friends\\Work");
    // A null handle means a setting that belongs to no contact. Its value 0 must come back as a
    // stored zero and not be taken for a missing setting.
    host().SetByte(nullptr, ModuleName, "ExportMenu", 0);
    std::string before = Dump(host());
    ASSERT_TRUE(store->Close()) << store->Failure();

    // The new store is opened before the assignment destroys the old one, so this works only
    // because Close has already let go of the file. Without that Close the opening would find the
    // profile busy.
    store = OpenInto();
    EXPECT_EQ(Dump(host()), before);
    EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Friends", "Friends\\Work"}));
    // A contact added after the reload gets a handle no earlier contact had.
    EXPECT_EQ(Host::IdOf(host().AddContact()), Host::IdOf(third) + 1);
    ASSERT_TRUE(store->Close());
    store = OpenInto();
    // Three contacts from the first run and the one added in the second.
    EXPECT_EQ(host().ContactCount(), 4);
    store->Close();
}

TEST_F(ProfileStoreTest, WritesWithSafetyModeOnAreCommittedOneByOne)
{
    MakeProfile();
    // The body never calls Close and never touches safety mode, so the contact and its UIN can be
    // in the file only if each write was committed by itself.
    RunAndKill([&] {
        auto store = OpenInto();
        HANDLE c = host().AddContact();
        host().SetDword(c, "ICQ", "UIN", 222);
    });
    auto store = OpenInto();
    // Two contacts from MakeProfile and the one of the killed run, which comes last in the host's
    // order.
    EXPECT_EQ(host().ContactCount(), 3);
    ASSERT_TRUE(host().Find(host().Contacts().back(), "ICQ", "UIN").has_value());
    EXPECT_EQ(host().Find(host().Contacts().back(), "ICQ", "UIN")->number, 222u);
    store->Close();
}

TEST_F(ProfileStoreTest, WritesWithSafetyModeOffAreKeptOnlyWhenItComesBackOn)
{
    std::string before = MakeProfile();
    // The fifty contacts and the group are written with safety mode off, and it never comes back
    // on. None of them may be found later, not even the early ones, since they all belong to one
    // unfinished transaction.
    RunAndKill([&] {
        auto store = OpenInto();
        SafetyMode(0);
        for (int i = 0; i < 50; ++i) {
            HANDLE c = host().AddContact();
            host().SetDword(c, "ICQ", "UIN", 1000 + i);
        }
        host().AddGroup("New");
    });
    // If the killed run left a rollback journal, this opening is what makes SQLite play it back.
    // The store is gone at the end of the statement, so the raw connection below can get at the
    // file.
    OpenInto()->Close();
    EXPECT_EQ(Dump(host()), before) << "a killed run left part of its transaction behind";
    EXPECT_EQ(RawDb(Path()).Text("PRAGMA integrity_check"), "ok");

    RunAndKill([&] {
        auto store = OpenInto();
        SafetyMode(0);
        HANDLE c = host().AddContact();
        host().SetDword(c, "ICQ", "UIN", 333);
        // This commits the contact and its UIN, so they outlast the kill although Close is never
        // called: two contacts before, three after.
        SafetyMode(1);
    });
    OpenInto()->Close();
    EXPECT_EQ(host().ContactCount(), 3);
}

TEST_F(ProfileStoreTest, ATransactionStillOpenAtCloseIsCommitted)
{
    MakeProfile();
    auto store = OpenInto();
    SafetyMode(0);
    host().AddContact();
    // Safety mode is still off here, so Close itself has to commit the waiting contact. Compare
    // the killed runs above, which lose such a transaction because they never reach Close.
    EXPECT_TRUE(store->Close());
    OpenInto()->Close();
    EXPECT_EQ(host().ContactCount(), 3);
}

TEST_F(ProfileStoreTest, AFullDiskDropsTheWholeTransactionAndSaysSo)
{
    std::string before = MakeProfile();
    // Output still in stdio's buffers would be copied into the child by fork and could then be
    // printed twice.
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The disk is "full" a little beyond the profile's present size.
        signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, a write past the limit of 65536 bytes fails with an error and
        // doesn't end the process. The limit is set in the child only, as a lowered hard limit
        // can't normally be raised again, and the parent must still write its files.
        struct rlimit limit = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto store = OpenInto();
        SafetyMode(0);
        // The texts alone would come to 5000 * 100 = 500000 bytes, far past the limit, so the
        // transaction can't fit. The failure may show while writing or only at the commit; the
        // loop stops early in the first case and the checks after it cover both.
        for (int i = 0; i < 5000 && !store->Failed(); ++i) {
            HANDLE c = host().AddContact();
            host().SetDword(c, "ICQ", "UIN", 5000 + i);
            host().SetText(c, "CList", "MyHandle", std::string(100, 'x'));
        }
        SafetyMode(1);
        bool closed = store->Close();
        bool said = store->Failure().find("the profile holds what it held before") != std::string::npos;
        // _exit keeps the child from returning into the test runner and going on with the
        // remaining tests. Expectations that fail in the child don't reach the parent, so the exit
        // status alone carries the verdict: 0 only if Close failed and the message says the old
        // content was kept.
        _exit(!closed && said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported as such";
    OpenInto()->Close();
    EXPECT_EQ(Dump(host()), before);
    EXPECT_EQ(RawDb(Path()).Text("PRAGMA integrity_check"), "ok");
}

TEST_F(ProfileStoreTest, HoldsTheProfileAgainstOtherProgramsUntilItCloses)
{
    MakeProfile();
    auto store = OpenInto();
    {
        RawDb other(Path());
        // rfind with position 0 looks at the start of the string only, so this asks whether the
        // answer begins with "error:". Had the read succeeded, the answer would have been "2".
        EXPECT_EQ(other.Text("SELECT count(*) FROM contacts").rfind("error:", 0), 0u)
            << "another program could read while the profile was open";
    }
    OpenStatus status;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    // The second opener is given 300 ms. The check below asks for 250 only, which leaves room for
    // coarse sleeps and still tells a waiting opener from one that gives up at once.
    EXPECT_EQ(SqliteStore::Open(Path(), 300, &status, &error), nullptr);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, OpenStatus::Busy);
    EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    EXPECT_GE(waited, std::chrono::milliseconds(250)) << "the second opener did not wait";
    store->Close();
    EXPECT_EQ(RawDb(Path()).Text("SELECT count(*) FROM contacts"), "2");
}

TEST_F(ProfileStoreTest, ContactsWhoseIdsLeaveGapsAreReadBackInTheirOrder)
{
    // Ids far apart, the last near the top of their range: the host makes
    // room for no more contacts than the file can hold.
    const DWORD ids[] = {3, 70000, 4000000000u};
    {
        auto store = OpenInto(OpenStatus::Created);
        // Each UIN is the id plus one, so a mix-up of ids and UINs would show. The largest,
        // 4000000001, still fits in 32 bits but not in a signed 32-bit number.
        for (DWORD id : ids)
            host().SetDword(host().AddContactWithId(id), "ICQ", "UIN", id + 1);
        ASSERT_TRUE(store->Close()) << store->Failure();
    }
    const std::string before = Dump(host());
    auto store = OpenInto();
    EXPECT_EQ(Dump(host()), before);
    EXPECT_EQ(host().ContactCount(), 3);
    for (DWORD id : ids)
        EXPECT_EQ(Uin(Host::HandleOf(id)), id + 1) << id;
    store->Close();
}

TEST_F(ProfileStoreTest, AnEmptyFileBecomesANewProfile)
{
    WriteFileBytes(Path(), "");
    auto store = OpenInto(OpenStatus::Created);
    host().AddContact();
    ASSERT_TRUE(store->Close());
    // An empty file counts as a new profile, with the status Created, so opening it must also have
    // stamped it with the current schema version.
    EXPECT_EQ(RawDb(Path()).Text("PRAGMA user_version"), std::to_string(devhost::profile::SchemaVersion));
}

TEST_F(ProfileStoreTest, RefusesFilesThatAreNoProfileAndLeavesThemAsTheyAre)
{
    // An SQLite database of some other program.
    std::string other = TempPath("other.db");
    {
        sqlite3* db = nullptr;
        sqlite3_open(other.c_str(), &db);   // creates the file
        sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    std::string newer = TempPath("newer.db");
    {
        // OpenInto knows only the one path, so the profile is made there, closed, and then moved
        // away under another name. That leaves the path free for MakeProfile below, which expects
        // to create its file.
        std::string keep = Path();
        auto store = OpenInto(OpenStatus::Created);
        store->Close();
        rename(keep.c_str(), newer.c_str());
        RawDb bump(newer);
        // One version above the newest this build knows is enough to be refused; nothing else
        // about the file differs from a good profile.
        bump.Exec("PRAGMA user_version = " + std::to_string(devhost::profile::SchemaVersion + 1));
    }
    // Profiles damaged in ways SQLite reads without a word.
    MakeProfile();
    const std::string good = ReadFileBytes(Path());
    const size_t pageSize = std::stoul(RawDb(Path()).Text("PRAGMA page_size"));
    // The root page is asked of the database and not assumed, so the damage below still hits the
    // right place when the schema or the page size changes.
    const size_t settingsPage = std::stoul(RawDb(Path()).Text("SELECT rootpage FROM sqlite_master WHERE name = 'settings'"));
    std::string badHeader = good;
    // SQLite counts pages from 1, so page p starts at (p - 1) * pageSize: with 4096-byte pages and
    // root page 3, the byte changed is 2 * 4096 + 7 = 8199. The offset 7 holds only because a
    // table's root is never page 1, where the file header comes first.
    badHeader[(settingsPage - 1) * pageSize + 7] ^= 0x05;   // the page's count of fragment bytes
    // The longest cut below takes 3000 bytes off; on a smaller file the unsigned subtraction would
    // wrap round and substr would cut nothing.
    ASSERT_GT(good.size(), 3000u);
    struct Case {
        std::string name, path;
        OpenStatus status;
        std::string says;
    } cases[] = {
        {"text", WriteTemp("notes.txt", "group;123;nick;\r\n"), OpenStatus::NotAProfile, "not an SQLite database"},
        {"short", WriteTemp("short.db", "SQLite format 3"), OpenStatus::NotAProfile, "not an SQLite database"},
        {"other database", other, OpenStatus::NotAProfile, "not a quorbel profile"},
        {"newer schema", newer, OpenStatus::NewerSchema, "newer quorbel"},
        {"folder", folder_, OpenStatus::NotAProfile, "is a folder"},
        {"cut by 3 bytes", WriteTemp("cut3.db", good.substr(0, good.size() - 3)), OpenStatus::Damaged,
         "is damaged: it holds " + std::to_string(good.size() - 3) + " bytes, but its header counts"},
        {"cut by 3000 bytes", WriteTemp("cut3000.db", good.substr(0, good.size() - 3000)), OpenStatus::Damaged,
         "is damaged: it holds " + std::to_string(good.size() - 3000) + " bytes"},
        {"a page's header wrong", WriteTemp("header.db", badHeader), OpenStatus::Damaged,
         "is damaged (SQLite's quick check: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder has no bytes to compare, so it is left out here and in the comparison after the
        // opening.
        std::string bytes = c.path == folder_ ? "" : ReadFileBytes(c.path);
        OpenStatus status;
        std::string error;
        EXPECT_EQ(SqliteStore::Open(c.path, 100, &status, &error), nullptr);
        EXPECT_EQ(status, c.status) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        if (c.path != folder_) {
            // Refusing must not write: the file has to be the same byte for byte, with no journal
            // beside it. Comparing contents through SQLite would miss a changed header.
            EXPECT_EQ(ReadFileBytes(c.path), bytes);
            EXPECT_FALSE(testing_support::FileExists(c.path + "-journal"));
        }
    }
    EXPECT_EQ(RawDb(other).Text("SELECT body FROM notes"), "keep me");
}

TEST_F(ProfileStoreTest, ARunOfBookkeepingChecksTheProfileBeforeItsFirstChangeAndRefusesADamagedOneThen)
{
    MakeProfile();
    const std::string good = ReadFileBytes(Path());
    const size_t pageSize = std::stoul(RawDb(Path()).Text("PRAGMA page_size"));
    const size_t settingsPage = std::stoul(RawDb(Path()).Text("SELECT rootpage FROM sqlite_master WHERE name = 'settings'"));
    // A fault that SQLite reads past without a word and its quick check finds.
    std::string damaged = good;
    damaged[(settingsPage - 1) * pageSize + 7] ^= 0x05;
    // The text is joined from two literals because a hex escape takes every hex digit that
    // follows: "\x01Friends" would read the F as part of the escape.
    const std::string group = std::string("\x01") + "Friends";   // as AddSmallProfile's group is stored
    // kept is what Close must return. A damaged profile still gives true when nothing really
    // changes, since the check comes only before the first change; once a change is tried, the run
    // fails and nothing is stored.
    struct Case {
        const char* name;
        bool damaged;
        std::function<void(Host&)> run;
        bool kept;               // the run's close stores what it did
    } cases[] = {
        {"nothing written", true, [](Host&) {}, true},
        {"a setting written again as it is", true,
         [&](Host& h) { h.SetText(nullptr, "CListGroups", "0", group); }, true},
        {"a setting changed", true, [](Host& h) { h.SetText(nullptr, ModuleName, "LastSavePath", "/tmp/x.cdb"); },
         false},
        {"a contact added", true, [](Host& h) { h.AddContact(); }, false},
        {"a setting changed with safety mode off", true,
         [](Host& h) {
             testing_support::SetSafetyMode(h, 0);
             h.SetByte(Host::HandleOf(1), "CList", "Hidden", 1);
             testing_support::SetSafetyMode(h, 1);
         },
         false},
        {"a sound profile's setting changed", false,
         [](Host& h) { h.SetText(nullptr, ModuleName, "LastSavePath", "/tmp/x.cdb"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew for each case, so no case sees what an earlier one did to it.
        WriteFileBytes(Path(), c.damaged ? damaged : good);
        OpenStatus status;
        std::string error;
        // Opened as any run that writes, the damaged profile is refused at once.
        if (c.damaged) {
            EXPECT_EQ(SqliteStore::Open(Path(), 100, &status, &error, Access::ReadWrite), nullptr);
            EXPECT_EQ(status, OpenStatus::Damaged) << error;
        }
        // The last argument marks a run of bookkeeping, which puts the check off until the first
        // change. That is why the damaged file, refused a moment ago, now opens and also loads.
        auto store = SqliteStore::Open(Path(), 100, &status, &error, Access::ReadWrite, true);
        ASSERT_NE(store, nullptr) << error;
        EXPECT_EQ(status, OpenStatus::Opened);
        host().Reset();
        ASSERT_TRUE(store->LoadInto(host(), &error)) << error;
        c.run(host());
        EXPECT_EQ(store->Close(), c.kept) << store->Failure();
        if (c.damaged) {
            // Refused with the words of a refusal at opening, and not changed at all.
            EXPECT_EQ(ReadFileBytes(Path()), damaged);
            EXPECT_FALSE(testing_support::FileExists(Path() + "-journal"));
            if (!c.kept) {
                EXPECT_NE(store->Failure().find("the profile " + Path() + " is damaged (SQLite's quick check: "),
                          std::string::npos)
                    << store->Failure();
                EXPECT_NE(store->Failure().find(devhost::profile::LeftAsItIs), std::string::npos) << store->Failure();
            }
        } else {
            // Names are stored as blobs, and SQLite never finds a blob equal to a text, so without
            // the cast the query would match no row.
            EXPECT_EQ(RawDb(Path()).Text("SELECT text FROM settings WHERE CAST(name AS TEXT) = 'LastSavePath'"), "/tmp/x.cdb");
        }
    }
}

TEST_F(ProfileStoreTest, AProfileInAFolderThatDoesNotExistIsNotCreated)
{
    OpenStatus status;
    std::string error;
    std::string path = TempPath("missing/profile.db");
    EXPECT_EQ(SqliteStore::Open(path, 100, &status, &error), nullptr);
    EXPECT_EQ(status, OpenStatus::Failed);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(testing_support::FileExists(TempPath("missing")));
}

TEST_F(ProfileStoreTest, AProfileOpenedForReadingIsSharedWithReadersAndKeptFromWriters)
{
    std::string before = MakeProfile();
    std::string bytes = ReadFileBytes(Path());
    OpenStatus status;
    std::string error;
    {
        auto writer = OpenInto();
        // The lock works in both directions: a reader can't get in while a writer has the profile,
        // and further down a writer can't get in while a reader has it.
        EXPECT_EQ(SqliteStore::Open(Path(), 300, &status, &error, Access::ReadOnly), nullptr);
        EXPECT_EQ(status, OpenStatus::Busy) << error;
        writer->Close();
    }
    auto reader = SqliteStore::Open(Path(), 1000, &status, &error, Access::ReadOnly);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(status, OpenStatus::Opened);
    host().Reset();
    ASSERT_TRUE(reader->LoadInto(host(), &error)) << error;
    EXPECT_EQ(Dump(host()), before);
    // The first reader is still open at this point, so the opening succeeds only if readers share
    // their lock.
    auto second = SqliteStore::Open(Path(), 1000, &status, &error, Access::ReadOnly);
    EXPECT_NE(second, nullptr) << "a second reader was kept out: " << error;
    if (second != nullptr)
        second->Close();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SqliteStore::Open(Path(), 300, &status, &error), nullptr);
    EXPECT_EQ(status, OpenStatus::Busy) << error;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250)) << "the writer did not wait";

    // A change fails as on a full disk, and the file stays as it was.
    host().SetText(nullptr, ModuleName, "ClbPath", "/new");
    // The change was refused when it was made, so Failed is true before Close, and Close then
    // reports it again by returning false.
    EXPECT_TRUE(reader->Failed());
    EXPECT_FALSE(reader->Close());
    EXPECT_EQ(ReadFileBytes(Path()), bytes);

    // Nothing is made for reading.
    std::string empty = WriteTemp("empty.db", "");
    // An empty file would become a new profile if opened for writing. For reading, both it and a
    // missing file are refused, and neither is created or filled.
    for (const std::string& path : {TempPath("missing.db"), empty}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SqliteStore::Open(path, 100, &status, &error, Access::ReadOnly), nullptr);
        EXPECT_EQ(status, OpenStatus::Failed);
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    EXPECT_FALSE(testing_support::FileExists(TempPath("missing.db")));
    EXPECT_EQ(ReadFileBytes(empty), "");
}

// The tables of the earlier schema, with the usual settings of a contact as
// rows, some of them of types that are no usual ones.
const char EarlierSchema[] =
    "CREATE TABLE contacts (id INTEGER PRIMARY KEY CHECK (id > 0));"
    "CREATE TABLE settings (contact INTEGER NOT NULL, module BLOB NOT NULL, name BLOB NOT NULL,"
    "  type INTEGER NOT NULL, number INTEGER NOT NULL, text BLOB, PRIMARY KEY (contact, module, name)) WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "INSERT INTO contacts VALUES (1), (2), (3);"
    "INSERT INTO settings VALUES"
    " (1, CAST('ICQ' AS BLOB), CAST('UIN' AS BLOB), 4, 7, NULL),"
    " (1, CAST('Protocol' AS BLOB), CAST('p' AS BLOB), 255, 0, CAST('ICQ' AS BLOB)),"
    " (1, CAST('CList' AS BLOB), CAST('MyHandle' AS BLOB), 255, 0, X''),"
    " (1, CAST('CList' AS BLOB), CAST('Group' AS BLOB), 255, 0, X'412742'),"
    " (1, CAST('CList' AS BLOB), CAST('Hidden' AS BLOB), 1, 1, NULL),"
    " (2, CAST('ICQ' AS BLOB), CAST('UIN' AS BLOB), 255, 0, CAST('12' AS BLOB)),"
    " (2, CAST('CList' AS BLOB), CAST('Hidden' AS BLOB), 4, 9, NULL),"
    " (2, CAST('JABBER' AS BLOB), CAST('jid' AS BLOB), 255, 0, CAST('b@example.org' AS BLOB)),"
    " (2, CAST('Other' AS BLOB), CAST('x' AS BLOB), 2, 5, NULL),"
    " (0, CAST('CList' AS BLOB), CAST('Group' AS BLOB), 255, 0, CAST('global' AS BLOB)),"
    " (0, CAST('CListGroups' AS BLOB), CAST('0' AS BLOB), 255, 0, X'01412742');";

// Adds profiles of schema version 1 to the fixture. They are opened through the same OpenInto, so
// the tests see when the store leaves such a file alone and when it rewrites it.
class EarlierSchemaTest : public ProfileStoreTest {
protected:
    // The profile the earlier build made (beside this file), or one of EarlierSchema.
    void PutEarlierProfile(bool fromBuild)
    {
        // The file is copied to the test's own path, so an upgrade changes the copy and never the
        // one in the source tree.
        if (fromBuild) {
            WriteFileBytes(Path(),
                           ReadFileBytes(std::string(QUORBEL_SOURCE_DIR) + "/tests/devhost/profile/profile-schema1.db"));
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);   // creates the file
        // The inner parentheses make a std::string first; the char array can be added to that, but
        // not to the bare literal. The application id is set here because the schema text sets
        // only the version.
        std::string sql = EarlierSchema + ("PRAGMA application_id = " + std::to_string(devhost::profile::ApplicationId));
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // The settings kept as rows of the settings table, "contact module/name", sorted.
    std::string Rows()
    {
        // With no rows left group_concat gives NULL, which Text turns into an empty string, the
        // result expected when every setting has moved into the contacts table. Global settings,
        // kept under contact 0, are left out.
        return RawDb(Path()).Text("SELECT group_concat(row, ' ') FROM (SELECT contact || ':' || CAST(module AS TEXT) "
                                  "|| '/' || CAST(name AS TEXT) AS row FROM settings WHERE contact > 0 ORDER BY 1)");
    }
};

TEST_F(EarlierSchemaTest, IsReadAsItIsAndUpgradedInPlaceAtItsFirstChange)
{
    for (bool fromBuild : {true, false}) {
        SCOPED_TRACE(fromBuild ? "made by the earlier build" : "made from the earlier schema's tables");
        StartAgain();
        remove(Path().c_str());
        PutEarlierProfile(fromBuild);
        const std::string bytes = ReadFileBytes(Path());

        // Read, and a value written again as it is: the file stays as it was.
        auto store = OpenInto();
        const std::string before = Dump(host());
        HANDLE first = host().Contacts()[0];
        // Writing the value already stored must not count as a change, or merely starting the
        // program would upgrade the file.
        host().SetDword(first, "ICQ", "UIN", Uin(first));
        ASSERT_TRUE(store->Close()) << store->Failure();
        EXPECT_EQ(ReadFileBytes(Path()), bytes);
        if (fromBuild) {
            EXPECT_EQ(host().ContactCount(), 11);
            EXPECT_EQ(Uin(first), 12345678u);
            EXPECT_EQ(Text(first, "CList", "MyHandle"), "Anna");
            EXPECT_EQ(Text(host().Contacts()[10], "JABBER", "jid"), "anna@example.org");
        }

        // The first change, in a run with safety mode off.
        store = OpenInto();
        SafetyMode(0);
        HANDLE added = host().AddContact();
        host().SetDword(added, "ICQ", "UIN", 999);
        SafetyMode(1);
        ASSERT_TRUE(store->Close()) << store->Failure();
        EXPECT_EQ(RawDb(Path()).Text("PRAGMA user_version"), std::to_string(devhost::profile::SchemaVersion));
        EXPECT_EQ(RawDb(Path()).Text("PRAGMA integrity_check"), "ok");
        OpenInto()->Close();
        // The upgrade may not alter anything the host sees: the new dump is the old one with only
        // the added contact's lines after it.
        EXPECT_EQ(Dump(host()), before + "contact " + std::to_string(Host::IdOf(added)) + "\n  ICQ/UIN = 4:999\n");
        // Only what has another type than the usual one is still a row.
        EXPECT_EQ(Rows(), fromBuild ? "" : "2:CList/Hidden 2:ICQ/UIN 2:Other/x");
    }
}

TEST_F(EarlierSchemaTest, AKilledFirstRunLeavesTheEarlierSchema)
{
    PutEarlierProfile(false);
    OpenInto()->Close();
    const std::string before = Dump(host());
    RunAndKill([&] {
        auto store = OpenInto();
        // With safety mode off the upgrade belongs to the same transaction as the first change, so
        // the kill undoes both and the file stays at version 1 with its old content.
        SafetyMode(0);
        host().SetText(host().Contacts()[0], "CList", "Group", "moved");
        host().SetDword(host().AddContact(), "ICQ", "UIN", 5);
    });
    EXPECT_EQ(RawDb(Path()).Text("PRAGMA user_version"), "1");
    OpenInto()->Close();
    EXPECT_EQ(Dump(host()), before);
    EXPECT_EQ(RawDb(Path()).Text("PRAGMA user_version"), "1");
}

TEST_F(EarlierSchemaTest, IsReadButNotUpgradedWhenOpenedForReading)
{
    PutEarlierProfile(false);
    const std::string bytes = ReadFileBytes(Path());
    OpenInto()->Close();
    const std::string before = Dump(host());
    OpenStatus status;
    std::string error;
    auto reader = SqliteStore::Open(Path(), 1000, &status, &error, Access::ReadOnly);
    ASSERT_NE(reader, nullptr) << error;
    host().Reset();
    ASSERT_TRUE(reader->LoadInto(host(), &error)) << error;
    EXPECT_EQ(Dump(host()), before);
    host().SetText(nullptr, "CList", "Group", "global");   // as it is
    EXPECT_FALSE(reader->Failed()) << reader->Failure();
    // The stored UIN is 7, so this is a real change, unlike the group above. It fails and must not
    // upgrade the file on the way, as the comparison of bytes at the end shows.
    host().SetDword(host().Contacts()[0], "ICQ", "UIN", 8);
    EXPECT_TRUE(reader->Failed());
    EXPECT_FALSE(reader->Close());
    EXPECT_EQ(ReadFileBytes(Path()), bytes);
}

// A usual setting of another type is a row; back to its type, it is in the
// contact's row again and the row is gone. With safety mode on and off: off,
// a new contact's row waits for its settings.
TEST_F(ProfileStoreTest, AUsualSettingChangesBetweenItsColumnAndARow)
{
    for (int safety : {1, 0}) {
        SCOPED_TRACE(safety ? "safety mode on" : "safety mode off");
        StartAgain();
        remove(Path().c_str());
        auto store = OpenInto(OpenStatus::Created);
        SafetyMode(safety);
        HANDLE a = host().AddContact();
        host().SetText(a, "ICQ", "UIN", "12");
        host().SetDword(a, "CList", "Hidden", 3);
        host().SetText(a, "CList", "MyHandle", "Ann");
        HANDLE b = host().AddContact();
        host().SetDword(b, "ICQ", "UIN", 5);
        // From here on settings move both ways: b's UIN goes from its column to a row as it
        // becomes a text, a's UIN goes from a row to its column as it becomes a number, and b's
        // Hidden leaves its column when written as a word.
        host().SetText(b, "ICQ", "UIN", "5");
        host().SetByte(b, "CList", "Hidden", 1);
        host().SetDword(a, "ICQ", "UIN", 12);
        host().SetWord(b, "CList", "Hidden", 2);
        host().SetText(nullptr, "CList", "MyHandle", "global");
        SafetyMode(1);
        std::string before = Dump(host());
        ASSERT_TRUE(store->Close()) << store->Failure();
        OpenInto()->Close();
        EXPECT_EQ(Dump(host()), before);
        RawDb raw(Path());
        // The global MyHandle is a row although its type is the usual one, because contact 0 has
        // no row in the contacts table.
        EXPECT_EQ(raw.Text("SELECT group_concat(row, ' ') FROM (SELECT contact || ':' || CAST(module AS TEXT) || '/' || "
                           "CAST(name AS TEXT) AS row FROM settings ORDER BY 1)"),
                  "0:CList/MyHandle 1:CList/Hidden 2:CList/Hidden 2:ICQ/UIN");
        // A dash stands for NULL. Contact 1 has UIN 12 and its nick in columns, its Hidden being a
        // row; contact 2 has nothing in columns, so no old value may linger there after its
        // settings moved out.
        EXPECT_EQ(raw.Text("SELECT group_concat(id || ':' || ifnull(uin, '-') || ':' || ifnull(hidden, '-') || ':' || "
                           "ifnull(CAST(nick AS TEXT), '-'), ' ') FROM contacts"),
                  "1:12:-:Ann 2:-:-:-");
    }
}

// With safety mode off new contacts' rows wait and go in together: every
// count around a full set of them is kept, and a later setting of an earlier
// contact (its column, a row of another type, a setting of its own) finds the
// contact's row whether it is written already or still waiting.
TEST_F(ProfileStoreTest, NewContactsWrittenTogetherKeepEverySettingWrittenAfterThem)
{
    // 63, 64 and 65 fall just below, on and just above a full set, 1 leaves it nearly empty, and
    // 150 goes past it more than once with some contacts left over.
    for (int count : {1, 63, 64, 65, 150}) {
        SCOPED_TRACE(std::to_string(count) + " contacts");
        StartAgain();
        remove(Path().c_str());
        auto store = OpenInto(OpenStatus::Created);
        SafetyMode(0);
        std::vector<HANDLE> added;
        for (int i = 0; i < count; ++i) {
            HANDLE c = host().AddContact();
            added.push_back(c);
            host().SetDword(c, "ICQ", "UIN", 100000 + i);
            host().SetText(c, "Protocol", "p", "ICQ");
            host().SetText(c, "CList", "MyHandle", "Member " + std::to_string(i));
            host().SetText(c, "CList", "Group", "Team\\Squad");
        }
        // The first contact, one from the middle, the one before the last and the last.
        std::set<int> changed;
        // The set drops repeats and the test below drops negative indexes: a count of 1 gives 0,
        // 0, -1 and 0, which leaves only 0, while 150 gives 0, 75, 148 and 149. The later counts
        // rely on changed.size() for this reason.
        for (int i : {0, count / 2, count - 2, count - 1})
            if (i >= 0)
                changed.insert(i);
        for (int i : changed) {
            HANDLE c = added[static_cast<size_t>(i)];
            host().SetText(c, "CList", "MyHandle", "Renamed " + std::to_string(i));
            host().SetByte(c, "CList", "Hidden", 1);
            // The UIN goes from its column to a row and straight back with the next write, so
            // neither the text nor a leftover row may be found at the end.
            host().SetText(c, "ICQ", "UIN", "as text");
            host().SetDword(c, "ICQ", "UIN", 200000 + i);
            // An empty group is still a stored value, so the column must hold an empty text and
            // not NULL; the query for the renamed contacts depends on that.
            host().SetText(c, "CList", "Group", "");
            host().SetWord(c, "ICQ", "Status", 40);
        }
        SafetyMode(1);
        std::string before = Dump(host());
        ASSERT_TRUE(store->Close()) << store->Failure();
        OpenInto()->Close();
        EXPECT_EQ(Dump(host()), before);
        RawDb raw(Path());
        EXPECT_EQ(raw.Text("SELECT count(*) || ' ' || min(id) || ' ' || max(id) FROM contacts"),
                  std::to_string(count) + " 1 " + std::to_string(count));
        // Ids start at 1 and the loop index at 0, so contact id was made with index id - 1: id 1
        // is "Member 0" with UIN 100000. Every contact not in the changed set must match in all
        // four columns.
        EXPECT_EQ(raw.Text("SELECT count(*) FROM contacts WHERE CAST(nick AS TEXT) = 'Member ' || (id - 1) AND "
                           "uin = 100000 + id - 1 AND hidden IS NULL AND CAST(grp AS TEXT) = 'Team\\Squad'"),
                  std::to_string(count - static_cast<int>(changed.size())));
        EXPECT_EQ(raw.Text("SELECT count(*) FROM contacts WHERE CAST(nick AS TEXT) = 'Renamed ' || (id - 1) AND "
                           "uin = 200000 + id - 1 AND hidden = 1 AND CAST(grp AS TEXT) = ''"),
                  std::to_string(changed.size()));
        // DISTINCT folds the equal rows of the changed contacts into one, so a single entry proves
        // that no other setting, such as the passing text UIN, stayed behind as a row.
        EXPECT_EQ(raw.Text("SELECT group_concat(CAST(module AS TEXT) || '/' || CAST(name AS TEXT) || '=' || number, "
                           "' ') FROM (SELECT DISTINCT module, name, number FROM settings WHERE contact != 0)"),
                  "ICQ/Status=40");
        // Exactly one Status row for each changed contact: fewer would mean a lost write, more a
        // leftover row.
        EXPECT_EQ(raw.Text("SELECT count(*) FROM settings WHERE contact != 0"), std::to_string(changed.size()));
    }
}

}  // namespace
