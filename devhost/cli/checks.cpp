// The checks before a run.
#include "devhost/cli/checks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "devhost/cli/arguments.h"
#include "devhost/cli/exit_codes.h"
#include "devhost/cli/output.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/text.h"
#include "devhost/profile/paths.h"
#include "devhost/profile/profile_store.h"
#include "devhost/text/codepage.h"
#include "host/link.h"
#include "host/names.h"
#include "settings/settings.h"

namespace quorbel_cli {

using devhost::Host;
using devhost::Value;
using devhost::profile::FolderOf;
using devhost::profile::OwnFileAt;

// Decides before a command runs whether its files and the start-up runs can go ahead. The file
// checks only ask the system and write nothing; the functions built on them turn a reason into a
// message and an exit status. The Refuse functions compare a target with the profile's own files
// through ProfileFileAt. A start-up run that must not happen has its switch turned off in memory,
// with the old value added to a list for the caller. The remaining functions read a file's
// contents to recognize UTF-8 text or a CDB list given as a CLB file.
std::string Absolute(const std::string& path)
{
    // With an error_code the library reports failure here instead of throwing an exception.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    // This works on the text alone: "/a/x/../b.clb" becomes "/a/b.clb", and symbolic links are not
    // resolved.
    return p.lexically_normal().string();
}

// The open dialog itself accepts only a file that exists.
bool CheckClbFile(const std::string& path, std::string* why)
{
    struct stat st;
    // stat follows symbolic links, so a link is judged by the file it points to.
    if (stat(path.c_str(), &st) != 0) {
        *why = strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = "it is a folder";
        return false;
    }
    // Pipes and devices are turned away before the open below, which would wait for a writer on a
    // named pipe.
    if (!S_ISREG(st.st_mode)) {
        *why = "it is not a regular file";
        return false;
    }
    // Opening the file is the test for read permission, and the same descriptor then serves the
    // search for NUL bytes.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = strerror(errno);
        return false;
    }
    // A CLB file is text: a NUL byte says it is something else (or text
    // saved as UTF-16), which would only give a page of line problems.
    char buffer[65536];
    bool binary = false, failed = false;
    // Reads until the end of the file, a NUL byte or an error. Each way out is a break, so the one
    // close below serves them all, and the text of an error is taken before close can change
    // errno.
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = strerror(errno);
            failed = true;
            break;
        }
        if (n == 0)
            break;
        // n is above zero here, so the cast to size_t cannot turn an error result into a huge
        // length.
        if (memchr(buffer, '\0', static_cast<size_t>(n)) != nullptr) {
            binary = true;
            break;
        }
    }
    close(fd);
    if (failed)
        return false;
    if (binary) {
        *why = "it is not a CLB file: it holds binary data (NUL bytes; a text saved as UTF-16 holds them too)";
        return false;
    }
    // The length is counted in bytes without the NUL; a path of exactly MaxDialogPathChars still
    // passes.
    if (path.size() > MaxDialogPathChars) {
        *why = "its path is longer than the " + std::to_string(MaxDialogPathChars) +
               " characters the file dialog takes";
        return false;
    }
    return true;
}

// The save dialog itself accepts only a path whose folder exists.
bool CheckExportTarget(const std::string& path, std::string* why)
{
    // path must be absolute already, or a file in the current folder would have an empty folder
    // name and be refused.
    std::string folder = FolderOf(path);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        *why = errno == ENOENT ? "the folder " + folder + " does not exist" : "the folder " + folder + ": " + strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = folder + " is not a folder";
        return false;
    }
    // A file that is already there needs write permission itself, while a new one needs it on the
    // folder. Nothing is created or opened to find out.
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *why = "it is a folder";
            return false;
        }
        if (access(path.c_str(), W_OK) != 0) {
            *why = std::string("the file cannot be written: ") + strerror(errno);
            return false;
        }
    } else if (access(folder.c_str(), W_OK) != 0) {
        *why = "the folder " + folder + " cannot be written: " + strerror(errno);
        return false;
    }
    if (path.size() > MaxDialogPathChars) {
        *why = "the path is longer than the " + std::to_string(MaxDialogPathChars) +
               " characters the file dialog takes";
        return false;
    }
    return true;
}

// r.file is the path that is opened; r.words[0] is the name as typed, which the message shows.
int CheckImportFile(const Request& r)
{
    std::string why;
    if (!CheckClbFile(r.file, &why)) {
        Say("cannot import " + r.words[0] + ": " + why);
        return ExitFailed;
    }
    return -1;
}

int CheckExportFile(const Request& r)
{
    std::string why;
    if (!CheckExportTarget(r.file, &why)) {
        Say("cannot export to " + r.words[0] + ": " + why);
        return ExitFailed;
    }
    return -1;
}

// The input is checked before the output, so when both are bad only the input is reported.
int CheckConvertFiles(const Request& r)
{
    std::string why;
    if (!CheckClbFile(r.file, &why)) {
        Say("cannot convert " + r.words[0] + ": " + why);
        return ExitFailed;
    }
    if (!CheckExportTarget(r.target, &why)) {
        Say("cannot write " + r.words[1] + ": " + why);
        return ExitFailed;
    }
    struct stat in, out;
    // Device and inode together identify a file, so the same file is found under another spelling,
    // a symbolic link or a hard link. An output that does not exist yet fails the first stat and
    // cannot clash.
    if (stat(r.target.c_str(), &out) == 0 && stat(r.file.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino)
        return Usage("convert would write over the file it reads, and drop the lines it cannot import: name "
                     "another file to write");
    return -1;
}

int RefuseExportOverProfile(const std::string& profilePath, const Request& r)
{
    std::string which = OwnFileAt(profilePath, r.file);
    if (which.empty())
        return -1;
    Say("cannot export to " + r.words[0] + ": it is " + which + " (" + profilePath +
        "), which the export would overwrite; nothing was exported");
    return ExitUsage;
}

int RefuseConvertOverProfile(const std::string& profilePath, const Request& r)
{
    std::string which = OwnFileAt(profilePath, r.target);
    if (which.empty())
        return -1;
    Say("cannot write " + r.words[1] + ": it is " + which + " (" + profilePath +
        "), which the conversion would overwrite; nothing was written");
    return ExitUsage;
}

int RefuseExportPathOverProfile(const std::string& profilePath, const Request& r)
{
    for (const Assignment& a : r.assignments) {
        if (a.entry != FindOption(ExportPathSetting) || a.path.empty())
            continue;
        std::string which = OwnFileAt(profilePath, a.path);
        if (!which.empty()) {
            Say("ExportPath cannot be " + a.path + ": it is " + which + " (" + profilePath +
                "), which every start-up export would overwrite; no option was stored");
            return ExitUsage;
        }
    }
    return -1;
}

namespace {

// Shows the plug-in the start-up switch as off, in memory only; a switch
// that is missing reads as off already.
void HoldBack(Host& host, const char* switchName, std::vector<HeldBack>* held)
{
    // A missing switch adds nothing to held, so putting the values back does not create a setting
    // that was not there.
    auto stored = host.Find(nullptr, ModuleName, switchName);
    if (!stored)
        return;
    // The old value, with its own type, is recorded before the zero byte replaces it.
    held->push_back({switchName, *stored});
    host.Set(nullptr, ModuleName, switchName, Value{DbvtByte, 0, {}}, false);
}

}  // namespace

// Both switches are turned off whatever their paths say. held gains one entry for each switch that
// is stored, so none, one or two.
void HoldBackStartupRuns(Host& host, std::vector<HeldBack>* held)
{
    HoldBack(host, StartupImportSetting, held);
    HoldBack(host, StartupExportSetting, held);
}

bool IsWindowsPath(const std::string& path)
{
    // "d:list.clb" counts by its drive letter and "lists\a.clb" by its backslash. A backslash is
    // legal in a file name on Linux, but such a name counts as a Windows path too.
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive || path.find('\\') != std::string::npos;
}

bool CheckStartupRuns(Host& host, const std::string& profilePath, bool readOnly, std::vector<HeldBack>* held)
{
    bool fine = true;
    auto holdBack = [&](const char* switchName) {
        HoldBack(host, switchName, held);
        fine = false;
    };
    auto check = [&](const char* switchName, const char* pathName, const char* what, bool reading) {
        if (CurrentOption(host, *FindOption(switchName)).on == 0)
            return;
        if (reading && readOnly) {
            Say("the profile is read-only, so the start-up " + std::string(what) + " does not run");
            holdBack(switchName);
            return;
        }
        OptionValue path = CurrentOption(host, *FindOption(pathName));
        std::string why, profileFile;
        if (path.set && !reading)
            profileFile = OwnFileAt(profilePath, Absolute(path.path));
        if (!profileFile.empty()) {
            Say("the start-up " + std::string(what) + " does not run: " + pathName + " \"" + Printable(path.path) +
                "\" is " + profileFile + ", which it would overwrite");
            holdBack(switchName);
        } else if (path.set && IsWindowsPath(path.path)) {
            // Set in the messenger on Windows: here it would name a file of
            // that very name in the current folder.
            Say("the start-up " + std::string(what) + " does not run: " + pathName + " \"" + Printable(path.path) +
                "\" is a Windows path (a drive letter or backslashes), which names no file here; set a path of "
                "this system with quorbel options " + pathName + "=PATH");
            holdBack(switchName);
        } else if (!path.set) {
            Say(std::string(switchName) + " is on but " + pathName + " is not set: the start-up " + what +
                " does nothing");
            fine = false;
        } else if (reading ? !CheckClbFile(path.path, &why) : !CheckExportTarget(Absolute(path.path), &why)) {
            Say("the start-up " + std::string(what) + " cannot use " + pathName + " \"" + path.path + "\": " + why);
            fine = false;
        }
    };
    check(StartupImportSetting, ClbPathSetting, "import", true);
    check(StartupExportSetting, ExportPathSetting, "export", false);
    return fine;
}

namespace {

// Whether head, the start of a file, reads as UTF-8 and holds a letter
// outside ASCII; a sequence cut at its end counts as whole.
bool LooksLikeUtf8(const unsigned char* head, size_t n)
{
    // Set once a sequence of more than one byte is seen. Plain ASCII leaves it false, since such a
    // text reads the same in UTF-8 and in the ANSI code pages.
    bool high = false;
    for (size_t at = 0; at < n;) {
        unsigned lead = head[at];
        // The high bits of the first byte give the length of the sequence. 0x80 to 0xBF can only
        // continue one, so as a first byte they give 0 and the text is not UTF-8.
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // 0xC0 and 0xC1 could only encode ASCII in two bytes, and anything above 0xF4 lies past
        // the last Unicode character, so neither occurs in valid UTF-8.
        if (length == 0 || (length == 2 && lead < 0xC2) || lead > 0xF4)
            return false;
        // The bytes C3 A9 pass as one letter. E9 2C, an accented letter and a comma in code page
        // 1252, fails: E9 announces three bytes, but 2C continues nothing. The test at + i < n
        // lets a sequence pass that the end of the buffer cuts off.
        for (size_t i = 1; i < length && at + i < n; ++i)
            if ((head[at + i] & 0xC0) != 0x80)
                return false;
        high = high || length > 1;
        at += length;
    }
    return high;
}

}  // namespace

// A CLB file that starts with a UTF-8 byte-order mark was saved by a text
// editor as UTF-8: the plug-in passes over the mark and imports its bytes
// as they are, which a profile of an ANSI code page reads as other letters.
// A UTF-8 file without the mark (as Linux writes them) reads the same way.
// Once the files' code page is named as UTF-8, the import decodes it.
void WarnOfUtf8Clb(const Request& r, int codePage)
{
    if (r.words.empty() || Quiet() || codePage == devhost::CodePageUtf8)
        return;
    DWORD named = 0;
    HostLink = devhost::Host::Get().Link();
    if (ReadNumberSetting(nullptr, ModuleName, FileCodePageSetting, &named) != 0)
        named = 0;
    if (named == static_cast<DWORD>(devhost::CodePageUtf8))
        return;
    const std::string& given = r.words[0];
    FILE* f = fopen(r.file.c_str(), "rb");
    if (f == nullptr)
        return;
    // The start of the file tells: a name that is UTF-8 there is UTF-8 throughout.
    constexpr size_t Looked = 65536;
    std::vector<unsigned char> head(Looked);
    size_t n = fread(head.data(), 1, head.size(), f);
    fclose(f);
    bool marked = n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    // Said before the plug-in runs, of what its run does: a conversion reads
    // the names, an import stores them, a dry run of it would.
    const std::string what = !r.target.empty() ? "are read" : r.changes ? "are stored" : "would be stored";
    const std::string cure = "; name its code page for the import with --file-codepage 65001, or store it with "
                             "'quorbel options FileCodePage=65001'";
    if (marked && named == 0)
        Say("warning: " + given + " is UTF-8 (it starts with a byte-order mark), but the profile's code page is " +
            std::to_string(codePage) + " (" + devhost::CodePageName(codePage) +
            "): its letters outside ASCII " +
            (!r.target.empty() ? "are read as other letters"
             : r.changes       ? "are stored as they are and will read wrongly"
                               : "would be stored as they are and read wrongly"));
    else if (marked || LooksLikeUtf8(head.data(), n))
        Say("warning: " + given + " reads as UTF-8, but " +
            (named == 0 ? "the profile's code page is " + std::to_string(codePage) + " (" + devhost::CodePageName(codePage) +
                              ") and no code page is named for the files"
                        : "the files' code page is named as " + std::to_string(named)) +
            ": its letters outside ASCII " + what + " as other letters" + cure);
}

}  // namespace quorbel_cli
