// The interface between the stand-in's database and the file that keeps it
// between runs: a quorbel profile (SQLite, store.h) or the messenger's own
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

    // What the user should know of the last LoadInto: settings the host was
    // not given, and why. Empty for most profiles.
    virtual const std::vector<std::string>& Warnings() const
    {
        static const std::vector<std::string> none;
        return none;
    }

    // True for a profile that is not quorbel's own: nothing of quorbel's
    // (its code page) may be stored in it.
    virtual bool IsMessengerProfile() const { return false; }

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

// Whether the file at path is opened by the messenger's store: it starts with
// the messenger's signature, or its name ends in ".dat" and it is not an
// SQLite database (a missing or empty file among them).
bool IsMessengerProfilePath(const std::string& path);

// Opens the profile at path with the store its file calls for, as
// Store::Open and DatStore::Open do. codePage is what the messenger's
// profile is read in (it names none of its own); the SQLite store keeps its
// own. Null, with status and error set, when it cannot be opened.
std::unique_ptr<ProfileStore> OpenProfileStore(const std::string& path, int busyTimeoutMs, int codePage,
                                               OpenStatus* status, std::string* error,
                                               Access access = Access::ReadWrite);

}  // namespace devhost::profile
