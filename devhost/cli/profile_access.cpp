// The user's profile: its place, its folder, and opening it.
#include "devhost/cli/profile_access.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "devhost/cli/output.h"
#include "devhost/profile/open_elsewhere.h"
#include "devhost/profile/paths.h"

namespace quorbel_cli {

std::string DefaultProfilePath()
{
    // The empty base is passed on as an empty path; joined all the same, it would name
    // /quorbel/profile.db at the root of the file system.
    const std::string base = devhost::profile::UserFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? "" : base + "/quorbel/profile.db";
}

bool MakeFolders(const std::string& folder, std::string* error)
{
    std::error_code ec;
    // A folder that is there already is no error, so this can be called before every run. With ec
    // given, a failure is reported through it and not thrown.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot make the profile's folder " + folder + ": " + ec.message();
        return false;
    }
    return true;
}

// *ms gets the default first and keeps it on failure. A good value is rounded to whole
// milliseconds: "0.25" gives 250.
bool BusyTimeout(int* ms, std::string* error)
{
    *ms = devhost::profile::DefaultBusyTimeoutMs;
    const char* text = getenv("QUORBEL_BUSY_TIMEOUT");
    if (text == nullptr || *text == '\0')
        return true;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old error would otherwise be
    // taken for this one.
    errno = 0;
    double seconds = strtod(text, &end);
    // The test on *end refuses trailing text such as "5s". Writing !(seconds >= 0) rather than
    // seconds < 0 also catches "nan", which strtod accepts and which fails every comparison; "inf"
    // falls to the upper limit.
    if (errno != 0 || end == text || *end != '\0' || !(seconds >= 0) || seconds > 3600) {
        *error = "QUORBEL_BUSY_TIMEOUT takes a number of seconds from 0 to 3600, not \"" + std::string(text) + "\"";
        return false;
    }
    *ms = static_cast<int>(seconds * 1000 + 0.5);
    return true;
}

namespace {

// A command that only reads tells once of a program that has the profile
// open and writes it as it runs.
void NoteOtherHolders(const std::string& path)
{
    std::string notice = devhost::profile::ReadingNotice(path);
    if (!notice.empty() && !Quiet())
        Say("warning: " + notice);
}

}  // namespace

// *readOnly is false for a null result as well, so the pointer has to be tested first.
std::unique_ptr<devhost::profile::ProfileStore> OpenProfile(const std::string& path, int busyMs, int codePage,
                                                            devhost::profile::Changes changes,
                                                            const std::string& name, bool* readOnly,
                                                            std::string* error)
{
    using devhost::profile::Changes;
    using devhost::profile::OpenStatus;
    OpenStatus status;
    std::unique_ptr<devhost::profile::ProfileStore> store =
        devhost::profile::OpenProfileFor(path, {changes, codePage, busyMs}, &status, error);
    // Only a refusal because the profile is read-only gets the command's name added; other errors
    // stay as the store worded them.
    if (store == nullptr && status == OpenStatus::ReadOnly)
        *error += "; " + name + " would change it, so it did not run";
    *readOnly = store != nullptr && store->ReadOnly();
    // A run whose changes are not written into the profile only reads it.
    if (store != nullptr && (changes == Changes::Nothing || store->ReadOnly()))
        NoteOtherHolders(path);
    return store;
}

}  // namespace quorbel_cli
