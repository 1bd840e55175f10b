// The one copy of a profile as it was before quorbel's last change to it,
// kept beside the profile so that `quorbel undo` can put it back, and the
// record of what the profile looked like right after that change, by which
// undo tells that nothing else has written the profile since.
#pragma once

#include <string>
#include <sys/types.h>

namespace devhost::profile {

// Where the copy of the profile at path is kept: beside the file the
// profile really is (every link followed), under its name with
// ".before-last-change" added.
std::string BeforeCopyPath(const std::string& path);

// The file that records each profile's state after quorbel's last change:
// $XDG_CONFIG_HOME/quorbel/last-changes, else ~/.config/quorbel/last-changes.
std::string LastChangesPath();

// A run on a profile that exists, from the moment the run holds its lock
// to the end of the run.
class BeforeCopy {
public:
    BeforeCopy() = default;
    BeforeCopy(const BeforeCopy&) = delete;
    BeforeCopy& operator=(const BeforeCopy&) = delete;
    ~BeforeCopy();

    // keep: the run may change contacts or settings; the profile as it is
    // now is set aside (a hard link where the store replaces the file whole,
    // else a copy with the profile's owner and mode), to become the copy
    // once the run has changed the file. Otherwise the run changes at most
    // the plug-in's bookkeeping, which no undo has to keep. False, with
    // *warning set, when nothing could be set aside: the run goes on.
    bool Begin(const std::string& path, bool keep, std::string* warning);
    // For a run that may make the profile at path, which is not there yet:
    // there is nothing to keep, but undo is to know that there was no
    // profile before this run.
    void BeginNew(const std::string& path);

    // After the run, once the profile is closed: when it changed, what was
    // set aside becomes the copy and replaces an older one, and the state
    // now is recorded; else what was set aside goes. Empty, or what the
    // user should know: the copy or its record could not be kept.
    std::string Finish();

private:
    std::string path_, target_, aside_;
    bool keep_ = false;
    bool made_ = false;          // there was no profile before the run
    bool recorded_ = false;      // the record matched the profile at Begin
    bool recordedMade_ = false;  // and said that the change made the profile
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    long long mtimeNs_ = 0;
};

// What `quorbel undo` came to.
struct UndoOutcome {
    int status = 0;              // 0 done, 1 refused or failed
    std::string message;         // for the user
};

// Puts the copy of the profile at path back in its place, with the
// profile's owner and mode, while the run holds the profile's lock. Refused,
// and nothing changed, when there is no copy, when the profile has changed
// since quorbel's last change (or that cannot be told), or when another
// program has the profile open.
UndoOutcome Undo(const std::string& path, int busyTimeoutMs);

}  // namespace devhost::profile
