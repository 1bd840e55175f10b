// The messenger's own profile (NAME.dat) as the stand-in's profile store.
//
// Reading maps the file and walks only the header, the module names, the
// contact chain and the settings; the message history is never touched. The
// host is given the contacts in the messenger's order, the newest first (see
// Host::FindFirst), with their offsets as handles, and every setting of a
// type it holds: numbers, ANSI texts, and UTF-8 texts converted into the
// code page the profile is read in (it names none of its own), as the
// messenger's driver gives them to an ANSI client. A UTF-8 text that code
// page cannot hold is named in Warnings() and given to the host with a ?
// for each character it lacks, as the messenger's contact list gives a group
// name; the file keeps it as it is, and a write of that same text changes
// nothing.
//
// Changes are made as the driver makes them (dat_editor.h) and kept beside
// the file until safety mode comes back on or the store closes: then the
// whole new profile is written beside the old one, flushed and renamed over
// it, so that a full disk or a kill leaves the old profile whole.
//
// Opened for reading, the store keeps the file as it is: what the plug-in
// writes then (its uninstaller entry at its start) lives in the host's
// memory only. A run for contacts and groups keeps only those: the
// plug-in's own settings and its uninstaller entry stay in memory too.
//
// The profile names no code page, and nothing of quorbel's goes into it:
// the code page is the run's, else the one quorbel keeps for the profile in
// its own configuration (kept_codepage.h).
//
// The messenger keeps its profile open while it runs; this store takes an
// advisory lock of its own, so that two runs of quorbel do not meet.
#pragma once

#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "devhost/profile/dat_editor.h"
#include "devhost/profile/profile_store.h"

namespace devhost::profile {

// How a run uses the messenger's profile, beyond its access.
struct DatRun {
    // The plug-in's own settings and its uninstaller entry are written too.
    bool pluginsOwnKept = true;
    // The code page was named for the run, not kept for the profile: a new
    // profile keeps it once it is written.
    bool codePageGiven = false;
};

class DatStore : public ProfileStore {
public:
    ~DatStore() override;

    // Opens the profile at path (for writing, a missing or empty file makes a
    // new one, written when the store closes), reading its texts in codePage;
    // Access::Showing opens it for reading.
    // Null, with status and error set, when it cannot be opened or read; a
    // profile opened for reading only is checked whole by the walk that
    // loads it, which refuses it then in the same words.
    static std::unique_ptr<DatStore> Open(const std::string& path, int busyTimeoutMs, int codePage,
                                          OpenStatus* status, std::string* error, Access access = Access::ReadWrite,
                                          const DatRun& how = {});

    // Which of the profile's own files target is: the profile itself, or a
    // new copy of it that a run writes beside it (leftovers of killed runs
    // are removed). As OwnFileAt of profile_store.h.
    static std::string OwnFileAt(const std::string& profilePath, const std::string& target);

    bool LoadInto(Host& host, std::string* error) override;
    bool LoadShown(Host& host, SettingFilter needs, std::string* error) override;
    const std::vector<std::string>& Warnings() const override { return warnings_; }
    bool TextsCodePage(const Host& host, int* cp, std::string* error) const override;
    // Keeps to in quorbel's configuration; the profile is not touched.
    CodePageChange ChangeCodePage(Host& host, int to, bool force, SettingFilter fileNames) override;
    std::string CodePageHint(const Host& host) const override;
    std::string CodePageNote(int cp) const override;
    bool ReadOnly() const override { return readOnly_; }

    void ContactAdded(DWORD id) override;
    void SettingWritten(DWORD id, const char* module, const char* setting, const Value& value) override;
    void SafetyMode(int on) override;

    bool Failed() const override { return failed_; }
    const std::string& Failure() const override { return failure_; }
    bool Close() override;
    const std::string& CloseNote() const override { return closeNote_; }

private:
    DatStore() = default;
    void Fail(const std::string& what, const std::string& why);
    // Writes the changed profile beside the file and renames it over it.
    bool Commit();
    // Maps the file at fd_ (or the new profile's bytes) and reads it.
    bool Read(Refusal* why);
    // The host's contacts and the settings needs accepts (null: all).
    bool Load(Host& host, SettingFilter needs, std::string* error);
    // The setting as the host holds it; false for a type it does not hold.
    // A name or group in UTF-8 that the code page cannot hold is noted in
    // unheld_, for the one warning of the load.
    bool HostValue(const dat::Block& block, const dat::Setting& s, Value* v);
    void Unmap();
    void DropUnwritten();
    // Gives the new file at out the old one's owner, group and mode (a new
    // profile's as a new file gets them); false, with why set, when it cannot.
    bool TakeOverOwnerAndMode(int out, std::string* why);

    std::string path_;             // as given, for the messages
    std::string target_;           // where the file really lives: links followed
    int fd_ = -1;                  // the profile, locked; -1 for a new one not yet written
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    std::string fresh_;            // a new profile's bytes, before its first write
    // The empty file made for a new profile (device, inode): removed when
    // the run writes nothing into it.
    std::optional<std::pair<dev_t, ino_t>> made_;
    dat::View bytes_;
    std::unique_ptr<dat::Editor> editor_;
    dat::Profile loaded_;          // what Read found, until the editor takes it
    int codePage_ = 0;
    DatRun how_;
    bool readOnly_ = false;
    bool checked_ = false;         // the whole profile was checked when it was opened
    bool failed_ = false;
    std::string failure_;
    std::string closeNote_;
    std::vector<std::string> warnings_;
    std::vector<std::string> unheld_;   // names and groups the code page cannot hold
    std::unordered_map<DWORD, uint32_t> offsets_;   // host id -> offset of the contact
};

}  // namespace devhost::profile
