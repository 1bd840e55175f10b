// The interface between the stand-in's database and the file that keeps it
// between runs: a quorbel profile (SQLite, sqlite_store.h) or the messenger's own
// profile (dat_store.h). The host cannot tell which one is underneath.
#pragma once

#include <memory>
#include <string>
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

// Whether a run needs a setting of the global settings (global) or of a
// contact, by its module's and its own name: a listing's few.
using SettingFilter = bool (*)(bool global, const std::string& module, const std::string& setting);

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

    // What the user should know of the last LoadInto: settings the host was
    // not given, and why. Empty for most profiles.
    virtual const std::vector<std::string>& Warnings() const
    {
        static const std::vector<std::string> none;
        return none;
    }

    // The code page the store reads the profile's texts in when the profile
    // keeps none of its own, since nothing of quorbel's may be stored in it:
    // the one it was opened with. 0 for a profile that keeps its own among
    // its settings, which LoadInto gives to the host.
    virtual int ReadsInCodePage() const { return 0; }
    // Whether the store was opened for reading only: nothing is written.
    virtual bool ReadOnly() const = 0;

    // True once a write could not be stored; from then on nothing more is
    // written, so the profile keeps its last committed state.
    virtual bool Failed() const = 0;
    // What went wrong, for the user: which change, why, and what the profile holds.
    virtual const std::string& Failure() const = 0;

    // Ends the run: what is still pending is stored (or dropped after a
    // failure) and the file is closed. False when something of this run was
    // not stored.
    virtual bool Close() = 0;
};

// Whether the file at path is the messenger's profile, as OpenProfileStore
// says: it starts with the messenger's signature, or its name ends in ".dat"
// and it is not an SQLite database (a missing or empty file among them).
bool IsMessengerProfilePath(const std::string& path);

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

}  // namespace devhost::profile
