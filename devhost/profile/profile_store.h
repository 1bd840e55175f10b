// The interface between the stand-in's database and what keeps it: a
// quorbel profile (SQLite, sqlite_store.h), the messenger's own profile
// (dat_store.h), or nothing beyond the run (memory_store.h). The host and
// the command line cannot tell which one is underneath: they ask the store
// what it does.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/core/host.h"

namespace devhost::profile {

constexpr int DefaultBusyTimeoutMs = 5000;

enum class OpenStatus {
    Opened,          // an existing profile
    Created,         // a new, empty profile
    Busy,            // another process held the profile past the busy timeout
    NotAProfile,     // the file is something else; it was not touched
    NewerSchema,     // made by a newer build or driver; it was not touched
    Damaged,         // cut short, or its structures are broken; it was not touched
    ReadOnly,        // asked for writing, but the file or its folder cannot be written
    InUse,           // asked for writing, but another program has the file open; it was not touched
    Failed,          // the file could not be opened or created
};

enum class Access {
    ReadWrite,       // made when missing; every change is stored
    ReadOnly,        // never made nor changed; a change fails as on a full disk
    // For a run that only shows what the profile holds, as its store keeps
    // one: the messenger's profile is left as it is, even what the plug-in's
    // start writes (ReadOnly); a quorbel profile keeps that write (ReadWrite),
    // and is opened ReadOnly only when it cannot be written.
    Showing,
};

// What a run changes in the profile; the store decides what it opens and
// keeps for each.
enum class Changes {
    Nothing,         // it only shows what the profile holds
    Bookkeeping,     // the plug-in's bookkeeping alone: the paths it remembers (an export)
    Contacts,        // contacts and groups (an import, an add)
    Settings,        // settings too: the plug-in's options, the profile's code page
};

// What a change of the profile's code page came to, for the command that
// asked for it to word.
struct CodePageChange {
    enum class Outcome {
        Changed,     // its texts read in the new one from now on
        Already,     // it was that code page already; nothing changed
        Refused,     // texts would read differently, and the change was not forced
        Failed,      // it could not be kept: error says why
    };
    Outcome outcome = Outcome::Changed;
    int from = 0;                // the code page before, when it could be read
    // The texts with bytes of 0x80 and above, whose reading the change
    // changes: how many, and the first one's place and bytes.
    int changedTexts = 0;
    std::string firstName;
    std::string firstBytes;
    // The file that keeps the code page when the profile does not; empty
    // when the profile keeps it itself.
    std::string keptIn;
    std::string error;
};

// Whether a run needs a setting of the global settings (global) or of a
// contact, by its module's and its own name: a listing's few.
using SettingFilter = bool (*)(bool global, const std::string& module, const std::string& setting);

// A setting a listing of the contacts shows, as the profile holds it: a
// number, an ANSI text (DbvtText) or a UTF-8 one (DbvtUtf8); DbvtDeleted
// where the contact has none of a type the host holds. Kept small, as a
// listing holds five of each contact: a text is its place in the listing's
// bytes (ContactListing::Text).
struct ListedValue {
    uint32_t value = 0;          // the number, or where the text starts
    uint16_t length = 0;         // the text's bytes
    BYTE type = DbvtDeleted;
};

// A "Nick" setting of a contact in any module: its protocol's nickname,
// which names a contact that has no name of the user's.
struct ListedNick {
    uint32_t module = 0;         // the module's name in ContactListing::modules
    ListedValue value;
};

// One contact as a listing shows it, each setting the last value of a type
// the host holds, as the host would hold it.
struct ListedContact {
    DWORD handle = 0;            // its offset in the file, the host's handle of it
    ListedValue uin;             // ICQ/UIN
    ListedValue jid;             // JABBER/jid
    ListedValue protocol;        // Protocol/p
    ListedValue myHandle;        // CList/MyHandle
    ListedValue group;           // CList/Group
    uint32_t firstNick = 0;      // its nicknames in ContactListing::nicks, in the file's order
    uint32_t nicks = 0;
};

// What a listing of the contacts shows, read straight from the profile.
struct ContactListing {
    std::vector<ListedContact> contacts;   // in the host's order: the chain's from its tail, the oldest first
    std::vector<ListedNick> nicks;
    // The modules' names, cut at a NUL as the host keys names.
    std::vector<std::string_view> modules;
    const char* bytes = nullptr;           // the texts' bytes: the store's reading of the file, while it is open

    std::string_view Text(const ListedValue& v) const { return {bytes + v.value, v.length}; }
};

// Why a store could not be opened.
struct Refusal {
    OpenStatus status = OpenStatus::Failed;
    std::string message;         // for the user
};

class ProfileStore : public Persistence {
public:
    // Fills host, which the caller has just reset, with the profile's
    // contacts in their order and with their handles, and with every setting
    // the host can hold, without telling anyone; then attaches the store to
    // it for the writes that follow. False, with error set, when the profile
    // cannot be read.
    virtual bool LoadInto(Host& host, std::string* error) = 0;
    // As LoadInto, for a run that only shows the profile: the contacts all
    // the same, but of the settings those that needs accepts, where the store
    // can pass over the others cheaply; the host is then not to be written.
    virtual bool LoadShown(Host& host, SettingFilter needs, std::string* error)
    {
        (void)needs;
        return LoadInto(host, error);
    }

    // For a listing of the contacts, in place of LoadShown: reads what it
    // shows of each contact straight from the profile, past the host, where
    // the store can and the profile reads well by the same checks, which
    // Listing() then gives; Warnings() are the load's, and *hint is what
    // CodePageHint would say. False where it cannot, or sees anything amiss:
    // the host is then to be loaded, and its walk says what is wrong.
    virtual bool ReadListing(std::string* hint)
    {
        (void)hint;
        return false;
    }
    // What ReadListing read; null when it read nothing.
    virtual const ContactListing* Listing() const { return nullptr; }

    // What the user should know of the last LoadInto: settings the host was
    // not given, and why. Empty for most profiles.
    virtual const std::vector<std::string>& Warnings() const
    {
        static const std::vector<std::string> none;
        return none;
    }

    // The code page the profile's texts are in when the run names none, once
    // LoadInto has filled host. False, with error set, when the one the
    // profile keeps cannot be used.
    virtual bool TextsCodePage(const Host& host, int* cp, std::string* error) const = 0;
    // Makes to the code page of the profile's texts, by the store's own
    // rules: one kept among its settings refuses a change while texts would
    // read differently, unless force is given. fileNames tells the texts
    // that are the file system's names, which no code page reads.
    virtual CodePageChange ChangeCodePage(Host& host, int to, bool force, SettingFilter fileNames) = 0;
    // What the user should be told, once the profile is loaded into host,
    // to have its texts read right; empty when nothing.
    virtual std::string CodePageHint(const Host& host) const
    {
        (void)host;
        return "";
    }
    // The line a listing of the profile's contacts ends with, their texts
    // having been read in cp; empty for none.
    virtual std::string CodePageNote(int cp) const
    {
        (void)cp;
        return "";
    }
    // Whether the store was opened for reading only: nothing is written.
    virtual bool ReadOnly() const = 0;
    // Whether the profile is the messenger's, whose paths are those of the
    // Windows system it runs on: a path of that form is kept as given.
    virtual bool KeepsWindowsPaths() const { return false; }

    // True once a write could not be stored; from then on nothing more is
    // written, so the profile keeps its last committed state.
    virtual bool Failed() const = 0;
    // What went wrong, for the user: which change, why, and what the profile holds.
    virtual const std::string& Failure() const = 0;

    // Ends the run: what is still pending is stored (or dropped after a
    // failure) and the file is closed. False when something of this run was
    // not stored.
    virtual bool Close() = 0;
    // What the user should know of Close besides a failure: something kept
    // beside the profile that could not be. Empty for most runs.
    virtual const std::string& CloseNote() const
    {
        static const std::string none;
        return none;
    }
};

// Opens the profile at path with the store its file calls for, as
// SqliteStore::Open and DatStore::Open do: the messenger's store for a file
// that starts with the messenger's signature, or whose name ends in ".dat"
// and that is not an SQLite database (a missing or empty file among them).
// codePage is what the messenger's profile is read in (it names none of its
// own); the SQLite store keeps its own. Null, with status and error set,
// when it cannot be opened.
std::unique_ptr<ProfileStore> OpenProfileStore(const std::string& path, int busyTimeoutMs, int codePage,
                                               OpenStatus* status, std::string* error,
                                               Access access = Access::ReadWrite);

// A profile that lives in the host's memory for the run alone and is kept
// nowhere: for a conversion, and for a run where the user has no profile yet
// and none is to be made.
std::unique_ptr<ProfileStore> MemoryProfile();

// How a run opens its profile.
struct ProfileRun {
    Changes changes = Changes::Nothing;
    int codePage = 0;            // the one the run names for the texts (--codepage), or 0
    int busyTimeoutMs = DefaultBusyTimeoutMs;
};

// Opens the profile at path, as OpenProfileStore chooses its store, for a
// run that changes what run says: the store opens it for writing or for
// reading and keeps of the run's writes what it keeps for such a run.
std::unique_ptr<ProfileStore> OpenProfileFor(const std::string& path, const ProfileRun& run, OpenStatus* status,
                                             std::string* error);

// Which of the files that belong to the profile at profilePath target is,
// or would be once it is written: "the profile itself", or one its store
// keeps beside it ("the profile's journal"); empty when it is none of them.
// The same file is the same device and inode, whatever its name, link or
// path; a file that does not exist yet is compared by its place once every
// link is followed, which is where the store would make it.
std::string OwnFileAt(const std::string& profilePath, const std::string& target);

}  // namespace devhost::profile
