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
// whole new profile is written beside the old one, flushed and put in its
// place, so that a full disk or a kill leaves the old profile whole. A new
// profile, too, appears only whole.
//
// From before the copy until the new file is in place the run holds the
// kernel's write lease on the old one (write_lease.h): a program that opens
// the profile meanwhile waits, and the run gives up and leaves the old file
// in place, as it was, before that program goes on. A program that only
// opened it for a moment (another run of quorbel waiting its turn) is let
// go and the write made again, while the file is as this run read it.
//
// A file cut short or changed by another program while a run reads it is
// refused, never read past its end (guarded_map.h).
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

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "devhost/profile/dat_editor.h"
#include "devhost/profile/guarded_map.h"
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

// The steps of a write of the profile, for a test that makes another
// program open it at each of them.
enum class WriteStep {
    BeforeCopy,      // the lease taken, nothing written yet
    DuringCopy,      // the first part of the old profile copied
    AfterFlush,      // the new file whole and on the disk
    BeforeRename,    // about to take the profile's place
    AfterRename,     // in its place, the lease still held
};
using WriteStepHook = std::function<void(WriteStep step)>;

// The one warning of a load for the names and groups in UTF-8 (texts) that
// codePage cannot hold.
std::string UnheldWarning(const std::vector<std::string>& texts, int codePage);

class DatStore : public ProfileStore {
public:
    ~DatStore() override;

    // Called at each step of every write from now on; only tests set one.
    static void SetWriteStepHook(WriteStepHook hook);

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
    // Reads the listing in one pass of its own (dat_listing.h), where the
    // store was opened for reading.
    bool ReadListing(std::string* hint) override;
    const ContactListing* Listing() const override { return listing_.get(); }
    const std::vector<std::string>& Warnings() const override { return warnings_; }
    bool TextsCodePage(const Host& host, int* cp, std::string* error) const override;
    // Keeps to in quorbel's configuration; the profile is not touched.
    CodePageChange ChangeCodePage(Host& host, int to, bool force, SettingFilter fileNames) override;
    std::string CodePageHint(const Host& host) const override;
    std::string CodePageNote(int cp) const override;
    bool ReadOnly() const override { return readOnly_; }
    bool KeepsWindowsPaths() const override { return true; }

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
    // Writes the changed profile beside the file and puts it in its place.
    bool Commit();
    enum class Attempt { Written, Failed, OpenedMeanwhile };
    // One try of Commit, under the lease where it can be taken.
    Attempt WriteOnce(std::string* heldBy);
    // The new file at tmp (fd out) in the profile's place; with the old one
    // leased, the two change places and the old one stays at tmp until the
    // lease shows nobody opened it meanwhile.
    bool ReplaceProfile(const std::string& tmp, bool leased, std::string* why);
    // Whether the file changed (its size, times or place) since the run read it.
    bool ChangedSinceRead() const;
    std::string ChangedRefusal() const;
    // Maps the file at fd_ (or the new profile's bytes) and reads it.
    bool Read(Refusal* why);
    // The host's contacts and the settings needs accepts (null: all).
    bool Load(Host& host, SettingFilter needs, std::string* error);
    // The setting as the host holds it; false for a type it does not hold.
    // A name or group in UTF-8 that the code page cannot hold is noted in
    // unheld_, for the one warning of the load.
    bool HostValue(const dat::Block& block, const dat::Setting& s, BYTE* type, DWORD* number);
    void Unmap();
    // Gives the new file at out the old one's owner, group, mode and
    // extended attributes (a new profile's as a new file gets them); false,
    // with why set, when it cannot.
    bool TakeOverOwnerAndMode(int out, std::string* why);

    std::string path_;             // as given, for the messages
    std::string target_;           // where the file really lives: links followed
    int fd_ = -1;                  // the profile, locked; -1 for a new one not yet written
    int busyMs_ = 0;
    GuardedMap map_;
    struct stat read_ = {};        // the file as it was read: a change since is another program's
    std::string fresh_;            // a new profile's bytes, before its first write
    bool isNew_ = false;           // the run makes the profile
    dat::View bytes_;
    std::unique_ptr<dat::Editor> editor_;
    dat::Profile loaded_;          // what Read found, until the editor takes it
    int codePage_ = 0;
    DatRun how_;
    bool readOnly_ = false;
    bool checked_ = false;         // the whole profile was checked when it was opened
    // Where that check found the settings blocks, until the first load reads them.
    std::vector<dat::BlockPlace> blocks_;
    bool blocksNoted_ = false;
    bool failed_ = false;
    std::string failure_;
    std::string closeNote_;
    std::vector<std::string> warnings_;
    std::vector<std::string> unheld_;   // names and groups the code page cannot hold
    std::unordered_map<DWORD, uint32_t> offsets_;   // host id -> offset of the contact
    std::unique_ptr<ContactListing> listing_;       // what ReadListing read
};

}  // namespace devhost::profile
