// The command line: reads the profile into the stand-in messenger, loads the
// plug-in as the messenger does, does what the user asked through the
// plug-in's own menu services and dialogs, and unloads it.
#include "devhost/cli/app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "devhost/cli/codepage.h"
#include "devhost/cli/profile_codepage.h"
#include "devhost/cli/targets.h"
#include "devhost/cli/text.h"
#include "devhost/cli/usage.h"
#include "devhost/desktop.h"
#include "devhost/host.h"
#include "devhost/langpack.h"
#include "devhost/options_dialog.h"
#include "devhost/profile/store.h"
#include "export/export.h"
#include "host/names.h"
#include "import/import.h"
#include "plugin/exports.h"

#ifndef QUORBEL_VERSION
#define QUORBEL_VERSION "0"
#endif

namespace quorbel_cli {

namespace {

using devhost::Host;
using devhost::Value;

// The nine settings of the plug-in's options page, in the order its Apply
// stores them.
struct OptionEntry {
    const char* name;
    bool path;                   // a text; otherwise a switch
    int defaultOn;
    const char* meaning;
};
const OptionEntry OptionTable[] = {
    {"ClbPath", true, 0, "CLB file imported at start-up"},
    {"ExportPath", true, 0, "file written by the start-up export"},
    {"StartupImport", false, 0, "import ClbPath at every start"},
    {"StartupExport", false, 0, "export to ExportPath at every start"},
    {"ImportMenu", false, 0, "offer the main-menu import"},
    {"ExportMenu", false, 1, "offer the main-menu export"},
    {"IcqStyleBr", false, 0, "end exported lines with CR CR LF instead of CR LF"},
    {"FormatGSICQ", false, 1, "export the CDB list of gsICQ / mChat instead of CLB"},
    {"IncHiddenContacts", false, 0, "also export hidden contacts"},
};

constexpr size_t MaxOptionPathChars = 259;   // what the page's path fields hold
constexpr size_t MaxDialogPathChars = 1023;  // what the file dialog's buffer holds
constexpr size_t MaxFieldChars = 255;        // a nickname or group, as an import keeps it
constexpr DWORD MaxUin = 4294967295u;        // what a double word holds, and what a CLB file reads back
constexpr DWORD HostVersion = 0x00080000;    // the messenger version handed to the plug-in

struct Command {
    std::string profile;
    bool profileGiven = false;
    std::string langpack;
    bool langpackGiven = false;
    bool json = false;
    int format = -1;             // 0 CLB, 1 CDB: "FormatGSICQ" for this export only
    int codePage = 0;            // --codepage: this run's code page; 0 when not given
    bool dryRun = false;         // import --dry-run
    bool force = false;          // codepage --force
    bool help = false, version = false;
    std::vector<std::string> words;
};

// What the run has shown so far.
struct RunState {
    int errors = 0;              // boxes with the caption "Error"
    int summaries = 0;           // "Done" and "Backup done" boxes
    int problems = 0;            // every other box: a problem with a line of a CLB file
    int contactsBefore = 0;      // contacts in the host before the latest import
    int unstoredImports = 0;     // import summaries shown after the profile failed a write
    int unstoredContacts = 0;    // the contacts those imports created
};

void Say(const std::string& message)
{
    fprintf(stderr, "quorbel: %s\n", ToTerminal(message).c_str());
    fflush(stderr);
}

// A text of the profile, in the run's code page, as UTF-8 for the terminal:
// control characters and bytes the code page leaves undefined escaped.
std::string Shown(const std::string& bytes, int newlineIndent = -1)
{
    return DecodeCodePage(Printable(bytes, newlineIndent), RunCodePage(), UndefinedByte::Escape);
}

// A text of the profile as a JSON string, decoded from the run's code page.
std::string JsonText(const std::string& bytes)
{
    return JsonString(DecodeCodePage(bytes, RunCodePage(), UndefinedByte::Replace));
}

int Usage(const std::string& message)
{
    Say(message);
    fprintf(stderr, "Try 'quorbel --help' for more information.\n");
    return ExitUsage;
}

void PrintHelp()
{
    fputs(HelpText().c_str(), stdout);
}

int PrintVersion()
{
    const PLUGININFO* info = MirandaPluginInfo(HostVersion);
    printf("quorbel %s\n", QUORBEL_VERSION);
    if (info != nullptr) {
        DWORD v = info->version;
        printf("plug-in %s %u.%u.%u.%u\n", info->shortName ? info->shortName : "?", (v >> 24) & 0xff,
               (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    }
    return ExitSuccess;
}

bool ParseArguments(int argc, char** argv, Command* c, std::string* error)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            c->words.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        if (name == "--codepage") {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    *error = "--codepage needs a code page";
                    return false;
                }
                value = argv[++i];
            }
            if (!ParseCodePage(value, &c->codePage, error))
                return false;
            continue;
        }
        if (name == "--profile" || name == "--langpack") {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    *error = name + " needs a file name";
                    return false;
                }
                value = argv[++i];
            }
            if (value.empty()) {
                *error = name + " needs a file name";
                return false;
            }
            if (name == "--profile") {
                c->profile = value;
                c->profileGiven = true;
            } else {
                c->langpack = value;
                c->langpackGiven = true;
            }
            continue;
        }
        if (hasValue) {
            *error = "the option " + name + " takes no value";
            return false;
        }
        if (a == "--json")
            c->json = true;
        else if (a == "--dry-run")
            c->dryRun = true;
        else if (a == "--force")
            c->force = true;
        else if (a == "--clb" || a == "--cdb") {
            int format = a == "--cdb" ? 1 : 0;
            if (c->format >= 0 && c->format != format) {
                *error = "--clb and --cdb cannot be given together";
                return false;
            }
            c->format = format;
        } else if (a == "-h" || a == "--help")
            c->help = true;
        else if (a == "-V" || a == "--version")
            c->version = true;
        else {
            *error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    return p.lexically_normal().string();
}

std::string FolderOf(const std::string& absolutePath)
{
    std::filesystem::path p(absolutePath);
    return p.parent_path().string();
}

// Whether path can be imported; why not in why. The open dialog itself
// accepts only a file that exists.
bool CheckClbFile(const std::string& path, std::string* why)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *why = strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = "it is a folder";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "it is not a regular file";
        return false;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = strerror(errno);
        return false;
    }
    // A CLB file is text: a NUL byte says it is something else (or text
    // saved as UTF-16), which would only give a page of line problems.
    char buffer[65536];
    bool binary = false, failed = false;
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
    if (path.size() > MaxDialogPathChars) {
        *why = "its path is longer than the " + std::to_string(MaxDialogPathChars) +
               " characters the file dialog takes";
        return false;
    }
    return true;
}

// Whether an export can create path; why not in why. The save dialog itself
// accepts only a path whose folder exists.
bool CheckExportTarget(const std::string& path, std::string* why)
{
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

bool HasControlCharacters(const std::string& text)
{
    for (char ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return true;
    return false;
}

bool ParseSwitch(const std::string& text, int* on)
{
    std::string v = Lower(text);
    if (v == "1" || v == "on" || v == "yes" || v == "true") {
        *on = 1;
        return true;
    }
    if (v == "0" || v == "off" || v == "no" || v == "false") {
        *on = 0;
        return true;
    }
    return false;
}

const OptionEntry* FindOption(const std::string& name)
{
    for (const OptionEntry& o : OptionTable)
        if (Lower(o.name) == Lower(name))
            return &o;
    return nullptr;
}

std::string OptionNames()
{
    std::string all;
    for (const OptionEntry& o : OptionTable)
        all += (all.empty() ? "" : ", ") + std::string(o.name);
    return all;
}

struct OptionValue {
    bool set = false;            // stored in the profile, with a usable type
    int on = 0;
    std::string path;
};

// An option as the plug-in reads it: a switch by its first byte, a path only
// when it is a text.
OptionValue CurrentOption(Host& host, const OptionEntry& entry)
{
    OptionValue out;
    const Value* v = host.Find(nullptr, ModuleName, entry.name);
    if (entry.path) {
        out.set = v != nullptr && v->type == DbvtText;
        if (out.set)
            out.path = v->text;
        return out;
    }
    out.set = v != nullptr;
    if (!out.set)
        out.on = entry.defaultOn;
    else if (v->type == DbvtText)
        out.on = !v->text.empty() ? 1 : 0;
    else
        out.on = (v->number & 0xff) != 0 ? 1 : 0;
    return out;
}

void WriteSetting(Host& host, HANDLE contact, const char* module, const char* name, const DBVARIANT& value)
{
    DBCONTACTWRITESETTING request = {module, name, value};
    host.Call(SvcWriteSetting, reinterpret_cast<WPARAM>(contact), reinterpret_cast<LPARAM>(&request));
}

void WriteText(Host& host, HANDLE contact, const char* module, const char* name, const std::string& text)
{
    DBVARIANT v = {};
    v.type = DbvtText;
    v.text = const_cast<char*>(text.c_str());
    WriteSetting(host, contact, module, name, v);
}

void WriteByte(Host& host, HANDLE contact, const char* module, const char* name, BYTE b)
{
    DBVARIANT v = {};
    v.type = DbvtByte;
    v.byteValue = b;
    WriteSetting(host, contact, module, name, v);
}

void WriteDword(Host& host, HANDLE contact, const char* module, const char* name, DWORD d)
{
    DBVARIANT v = {};
    v.type = DbvtDword;
    v.dwordValue = d;
    WriteSetting(host, contact, module, name, v);
}

std::string Translated(const char* english)
{
    const auto& t = Host::Get().translations;
    auto it = t.find(english);
    return it == t.end() ? english : it->second;
}

// A start-up run kept from running at this start only: its switch, and the
// value to put back in memory once the start is over.
struct HeldBack {
    const char* switchName;
    Value value;
};

// Warns about start-up runs that the plug-in would skip without a word, and
// holds back the ones that would harm the profile: an export over one of
// its files, an import into a profile that cannot be written. Returns false
// when one of them cannot run.
bool CheckStartupRuns(Host& host, const std::string& profilePath, bool readOnly, std::vector<HeldBack>* held)
{
    bool fine = true;
    auto holdBack = [&](const char* switchName) {
        held->push_back({switchName, *host.Find(nullptr, ModuleName, switchName)});
        host.Set(nullptr, ModuleName, switchName, Value{DbvtByte, 0, {}}, false);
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
            profileFile = ProfileFileAt(profilePath, Absolute(path.path));
        if (!profileFile.empty()) {
            Say("the start-up " + std::string(what) + " does not run: " + pathName + " \"" + Printable(path.path) +
                "\" is " + profileFile + ", which it would overwrite");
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
    check("StartupImport", "ClbPath", "import", true);
    check("StartupExport", "ExportPath", "export", false);
    return fine;
}

// Runs the menu command of service (or, with its item hidden, what the
// options page's button does), its file dialog answered with path. Fails when
// the command asked for no file, or when no box came of the run: the file
// could not be opened (nothing, by design, is shown then).
int RunWithFile(Host& host, const std::string& path, const char* service, int (*button)(int), bool errorsCount,
                const std::string& what, const std::string& cannot, RunState& run)
{
    size_t dialogs = devhost::FileDialogsSeen().size();
    int summaries = run.summaries, errors = run.errors;
    devhost::AnswerFileDialog(path);
    if (host.HasService(service))
        host.Call(service, 0, 0);
    else
        button(0);
    if (devhost::FileDialogsSeen().size() == dialogs) {
        Say("the " + what + " did not ask for a file; nothing was " + what + "ed");
        return ExitFailed;
    }
    if (run.summaries == summaries && !(errorsCount && run.errors != errors)) {
        Say("the " + what + " could not " + cannot + " " + path + "; nothing was " + what + "ed");
        return ExitFailed;
    }
    return ExitSuccess;
}

int RunImport(Host& host, const std::string& path, RunState& run)
{
    return RunWithFile(host, path, SvcImportMenuCommand, ImportContacts, false, "import", "open", run);
}

int RunExport(Host& host, const std::string& path, int format, RunState& run)
{
    // Not stored: the override lives in memory for this export, and nothing
    // after the export reads it.
    if (format >= 0)
        host.Set(nullptr, ModuleName, "FormatGSICQ", Value{DbvtByte, static_cast<DWORD>(format), {}}, false);
    return RunWithFile(host, path, SvcExportMenuCommand, ExportContacts, true, "export", "create", run);
}

struct NewContact {
    bool icq;
    DWORD uin = 0;
    std::string jid, nick, group;
    bool hasGroup = false;
};

bool ParseNewContact(const std::vector<std::string>& ops, NewContact* c, std::string* error)
{
    if (ops.size() < 3 || ops.size() > 4) {
        *error = "add takes a protocol, a UIN or JID, a nickname and maybe a group";
        return false;
    }
    std::string protocol = Lower(ops[0]);
    if (protocol != "icq" && protocol != "jabber") {
        *error = "unknown protocol " + ops[0] + ": add takes ICQ or JABBER";
        return false;
    }
    c->icq = protocol == "icq";
    const std::string& id = ops[1];
    if (c->icq) {
        bool digits = !id.empty() && id.size() <= 10;
        for (char ch : id)
            digits = digits && ch >= '0' && ch <= '9';
        unsigned long long n = digits ? std::stoull(id) : 0;
        if (!digits || n == 0 || n > MaxUin) {
            *error = "the UIN " + id + " is not an ICQ number (1 to " + std::to_string(MaxUin) + ")";
            return false;
        }
        c->uin = static_cast<DWORD>(n);
    } else {
        bool usable = !id.empty() && id.find(';') == std::string::npos;
        for (char ch : id)
            usable = usable && static_cast<unsigned char>(ch) > 0x20 && ch != 0x7F;
        if (!usable) {
            *error = "the JID \"" + Printable(id) +
                     "\" is not usable: it must be 1 to 255 characters without spaces, control characters or \";\"";
            return false;
        }
        c->jid = id;
    }
    c->nick = ops[2];
    c->hasGroup = ops.size() == 4 && !ops[3].empty();
    if (c->hasGroup)
        c->group = ops[3];
    for (std::string* field : {&c->jid, &c->nick, &c->group}) {
        const char* what = field == &c->jid ? "JID" : field == &c->nick ? "nickname" : "group";
        std::string utf8, why;
        if (!FromTerminal(*field, &utf8, &why)) {
            *error = std::string("the ") + what + " \"" + Printable(*field) + "\" cannot be read: " + why;
            return false;
        }
        *field = utf8;
        if (HasControlCharacters(*field)) {
            *error = std::string("the ") + what + " \"" + Printable(*field) + "\" holds control characters";
            return false;
        }
    }
    return true;
}

// Turns the contact's texts, UTF-8 so far, into the bytes of code page cp,
// as the messenger stores them. False, with error set, when one of them holds
// a character that the code page has not, or is too long once converted.
bool EncodeNewContact(NewContact* c, int cp, std::string* error)
{
    for (std::string* field : {&c->jid, &c->nick, &c->group}) {
        const char* what = field == &c->jid ? "JID" : field == &c->nick ? "nickname" : "group";
        std::string bytes, why;
        if (!EncodeCodePage(*field, cp, &bytes, &why)) {
            *error = std::string("the ") + what + " \"" + *field + "\" cannot be stored in this profile: " + why;
            return false;
        }
        if (bytes.size() > MaxFieldChars) {
            *error = std::string("the ") + what + " is longer than " + std::to_string(MaxFieldChars) +
                     " characters";
            return false;
        }
        *field = bytes;
    }
    return true;
}

// Makes the group and every level above it exist, outermost level first,
// each at the first free number of the list, as the contact list does.
void CreateGroupPath(Host& host, const std::string& group)
{
    std::vector<std::string> levels;
    for (size_t at = group.find('\\'); at != std::string::npos; at = group.find('\\', at + 1))
        levels.push_back(group.substr(0, at));
    levels.push_back(group);
    for (const std::string& level : levels) {
        std::vector<std::string> existing = host.Groups();
        bool found = false;
        for (const std::string& g : existing)
            found = found || g == level;
        if (found)
            continue;
        int number = static_cast<int>(existing.size());
        WriteText(host, nullptr, "CListGroups", std::to_string(number).c_str(), std::string("\x01") + level);
    }
}

int RunAdd(Host& host, const NewContact& c)
{
    for (HANDLE h : host.Contacts()) {
        const Value* nick = host.Find(h, "CList", "MyHandle");
        std::string who = nick != nullptr && nick->type == DbvtText ? " (" + Shown(nick->text) + ")" : "";
        if (c.icq) {
            const Value* uin = host.Find(h, "ICQ", "UIN");
            if (uin != nullptr && uin->type == DbvtDword && uin->number == c.uin) {
                Say("the profile already has the ICQ contact " + std::to_string(c.uin) + who + "; nothing was added");
                return ExitFailed;
            }
        } else {
            const Value* jid = host.Find(h, "JABBER", "jid");
            if (jid != nullptr && jid->type == DbvtText && Lower(jid->text) == Lower(c.jid)) {
                Say("the profile already has the JABBER contact " + Shown(jid->text) + who +
                    "; nothing was added");
                return ExitFailed;
            }
        }
    }
    // One contact goes in whole or not at all.
    host.Call(SvcSetSafetyMode, 0, 0);
    HANDLE contact = reinterpret_cast<HANDLE>(host.Call(SvcAddContact, 0, 0));
    if (contact == nullptr) {
        host.Call(SvcSetSafetyMode, 1, 0);
        Say("the profile refused a new contact");
        return ExitFailed;
    }
    const char* protocol = c.icq ? "ICQ" : "JABBER";
    if (c.icq)
        WriteDword(host, contact, "ICQ", "UIN", c.uin);
    else
        WriteText(host, contact, "JABBER", "jid", c.jid);
    WriteText(host, contact, "Protocol", "p", protocol);
    WriteText(host, contact, "CList", "MyHandle", c.nick);
    if (c.hasGroup) {
        CreateGroupPath(host, c.group);
        WriteText(host, contact, "CList", "Group", c.group);
    }
    host.Call(SvcSetSafetyMode, 1, 0);
    std::string added = std::string("Added the ") + protocol + " contact " +
                        (c.icq ? std::to_string(c.uin) : Shown(c.jid)) + " \"" + Shown(c.nick) + "\"" +
                        (c.hasGroup ? " in the group " + Shown(c.group) : "") + ".";
    printf("%s\n", ToTerminal(added).c_str());
    return ExitSuccess;
}

struct ContactRow {
    DWORD handle;
    std::string protocol, id, jid, nick, group;
    bool hasUin = false, hasJid = false, hasNick = false, hasGroup = false;
    DWORD uin = 0;
};

std::vector<ContactRow> ContactRows(Host& host)
{
    std::vector<ContactRow> rows;
    for (HANDLE h : host.Contacts()) {
        ContactRow r;
        r.handle = Host::IdOf(h);
        const Value* uin = host.Find(h, "ICQ", "UIN");
        const Value* jid = host.Find(h, "JABBER", "jid");
        const Value* proto = host.Find(h, "Protocol", "p");
        const Value* nick = host.Find(h, "CList", "MyHandle");
        const Value* group = host.Find(h, "CList", "Group");
        r.hasUin = uin != nullptr && uin->type != DbvtText && uin->number != 0;
        r.uin = r.hasUin ? uin->number : 0;
        r.hasJid = jid != nullptr && jid->type == DbvtText;
        r.hasNick = nick != nullptr && nick->type == DbvtText;
        r.hasGroup = group != nullptr && group->type == DbvtText;
        if (r.hasJid)
            r.jid = jid->text;
        if (r.hasNick)
            r.nick = nick->text;
        if (r.hasGroup)
            r.group = group->text;
        if (proto != nullptr && proto->type == DbvtText)
            r.protocol = proto->text;
        else
            r.protocol = r.hasUin ? "ICQ" : r.hasJid ? "JABBER" : "-";
        bool useJid = r.hasJid && (r.protocol == "JABBER" || !r.hasUin);
        r.id = useJid ? r.jid : r.hasUin ? std::to_string(r.uin) : "";
        rows.push_back(r);
    }
    return rows;
}

void PrintTable(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.push_back(0);
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line.append(widths[i] - DisplayWidth(row[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        printf("%s\n", ToTerminal(line).c_str());
    }
}

int ListContacts(Host& host, bool json)
{
    std::vector<ContactRow> rows = ContactRows(host);
    if (json) {
        printf("[");
        for (size_t i = 0; i < rows.size(); ++i) {
            const ContactRow& r = rows[i];
            printf("%s\n  {\"handle\": %u, \"protocol\": %s, \"uin\": %s, \"jid\": %s, \"nickname\": %s, \"group\": %s}",
                   i == 0 ? "" : ",", r.handle, JsonText(r.protocol).c_str(),
                   r.hasUin ? std::to_string(r.uin).c_str() : "null",
                   r.hasJid ? JsonText(r.jid).c_str() : "null",
                   r.hasNick ? JsonText(r.nick).c_str() : "null", r.hasGroup ? JsonText(r.group).c_str() : "null");
        }
        printf("%s]\n", rows.empty() ? "" : "\n");
        return ExitSuccess;
    }
    if (rows.empty()) {
        printf("The profile holds no contacts.\n");
        return ExitSuccess;
    }
    std::vector<std::vector<std::string>> table = {{"PROTOCOL", "UIN/JID", "NICKNAME", "GROUP"}};
    for (const ContactRow& r : rows)
        table.push_back({Shown(r.protocol), Shown(r.id), Shown(r.nick), Shown(r.group)});
    PrintTable(table);
    return ExitSuccess;
}

int ListGroups(Host& host, bool json)
{
    // Numbered from 1, as the contact list and the CDB lines number them.
    std::vector<std::string> groups = host.Groups();
    if (json) {
        printf("[");
        for (size_t i = 0; i < groups.size(); ++i)
            printf("%s\n  {\"number\": %zu, \"name\": %s}", i == 0 ? "" : ",", i + 1, JsonText(groups[i]).c_str());
        printf("%s]\n", groups.empty() ? "" : "\n");
        return ExitSuccess;
    }
    if (groups.empty()) {
        printf("The profile holds no groups.\n");
        return ExitSuccess;
    }
    std::vector<std::vector<std::string>> table = {{"NUMBER", "GROUP"}};
    for (size_t i = 0; i < groups.size(); ++i)
        table.push_back({std::to_string(i + 1), Shown(groups[i])});
    PrintTable(table);
    return ExitSuccess;
}

struct Assignment {
    const OptionEntry* entry;
    int on = 0;
    std::string path;
};

bool ParseAssignments(const std::vector<std::string>& ops, std::vector<Assignment>* out, std::string* error)
{
    for (const std::string& op : ops) {
        size_t eq = op.find('=');
        if (eq == std::string::npos) {
            *error = "options takes NAME=VALUE, not \"" + op + "\"";
            return false;
        }
        Assignment a;
        a.entry = FindOption(op.substr(0, eq));
        if (a.entry == nullptr) {
            *error = "unknown option name \"" + op.substr(0, eq) + "\"; the options are " + OptionNames();
            return false;
        }
        std::string value = op.substr(eq + 1);
        if (a.entry->path) {
            a.path = value.empty() ? value : Absolute(value);
            if (a.path.size() > MaxOptionPathChars) {
                *error = std::string(a.entry->name) + " takes a path of at most " + std::to_string(MaxOptionPathChars) +
                         " characters, not " + std::to_string(a.path.size());
                return false;
            }
        } else if (!ParseSwitch(value, &a.on)) {
            *error = std::string(a.entry->name) + " is a switch: 1/0, on/off, yes/no or true/false, not \"" + value +
                     "\"";
            return false;
        }
        out->push_back(a);
    }
    return true;
}

// Stores all nine, the unchanged ones as they read now, as Apply does.
void ApplyOptions(Host& host, const std::vector<Assignment>& changes)
{
    for (const OptionEntry& entry : OptionTable) {
        OptionValue v = CurrentOption(host, entry);
        for (const Assignment& a : changes)
            if (a.entry == &entry) {
                v.on = a.on;
                v.path = a.path;
            }
        if (entry.path)
            WriteText(host, nullptr, ModuleName, entry.name, v.path);
        else
            WriteByte(host, nullptr, ModuleName, entry.name, v.on ? 1 : 0);
    }
}

int ShowOptions(Host& host, bool json)
{
    auto shown = [](const OptionEntry& entry, const OptionValue& v) {
        if (entry.path)
            return v.path.empty() ? std::string("(empty)") : Printable(v.path);
        return std::string(v.on ? "on" : "off");
    };
    if (json) {
        printf("[");
        bool first = true;
        for (const OptionEntry& entry : OptionTable) {
            OptionValue v = CurrentOption(host, entry);
            printf("%s\n  {\"name\": \"%s\", \"kind\": \"%s\", \"value\": %s, \"default\": %s, \"set\": %s}",
                   first ? "" : ",", entry.name, entry.path ? "path" : "switch",
                   entry.path ? JsonString(v.path).c_str() : (v.on ? "true" : "false"),
                   entry.path ? "\"\"" : (entry.defaultOn ? "true" : "false"), v.set ? "true" : "false");
            first = false;
        }
        printf("\n]\n");
        return ExitSuccess;
    }
    std::vector<std::vector<std::string>> table = {{"NAME", "VALUE", "DEFAULT", "MEANING"}};
    for (const OptionEntry& entry : OptionTable) {
        OptionValue v = CurrentOption(host, entry);
        OptionValue d;
        d.on = entry.defaultOn;
        table.push_back({entry.name, shown(entry, v) + (v.set ? "" : " (not set)"), shown(entry, d), entry.meaning});
    }
    PrintTable(table);
    return ExitSuccess;
}

bool BusyTimeout(int* ms, std::string* error)
{
    *ms = devhost::profile::DefaultBusyTimeoutMs;
    const char* text = getenv("QUORBEL_BUSY_TIMEOUT");
    if (text == nullptr || *text == '\0')
        return true;
    char* end = nullptr;
    errno = 0;
    double seconds = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(seconds >= 0) || seconds > 3600) {
        *error = "QUORBEL_BUSY_TIMEOUT takes a number of seconds from 0 to 3600, not \"" + std::string(text) + "\"";
        return false;
    }
    *ms = static_cast<int>(seconds * 1000 + 0.5);
    return true;
}

// The format convert writes, 0 CLB or 1 CDB: the flag's, else the
// extension's; -1 when neither says.
int ConvertFormat(int flag, const std::string& path)
{
    if (flag >= 0)
        return flag;
    std::string extension = Lower(std::filesystem::path(path).extension().string());
    return extension == ".cdb" ? 1 : extension == ".clb" ? 0 : -1;
}

// Turns the start-up import and export off for this run only (not stored):
// a dry run writes nothing anywhere.
void SkipStartupRuns(Host& host)
{
    for (const char* name : {"StartupImport", "StartupExport"})
        host.Set(nullptr, ModuleName, name, Value{DbvtByte, 0, {}}, false);
}

bool MakeFolders(const std::string& folder, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot make the profile's folder " + folder + ": " + ec.message();
        return false;
    }
    return true;
}

// Refuses, before anything runs, a file that the command would write and
// that is one of the profile's own files; returns the exit status, or -1
// when there is none.
int RefuseProfileTargets(const std::string& profilePath, const std::string& name, const std::string& file,
                         const std::string& given, const std::vector<Assignment>& assignments)
{
    if (name == "export") {
        std::string which = ProfileFileAt(profilePath, file);
        if (!which.empty()) {
            Say("cannot export to " + given + ": it is " + which + " (" + profilePath +
                "), which the export would overwrite; nothing was exported");
            return ExitUsage;
        }
    }
    for (const Assignment& a : assignments) {
        if (a.entry != FindOption("ExportPath") || a.path.empty())
            continue;
        std::string which = ProfileFileAt(profilePath, a.path);
        if (!which.empty()) {
            Say("ExportPath cannot be " + a.path + ": it is " + which + " (" + profilePath +
                "), which every start-up export would overwrite; no option was stored");
            return ExitUsage;
        }
    }
    return -1;
}

// Opens the profile for writing; a command that only shows what it holds
// opens it for reading when it cannot be written (readOnly then says so).
std::unique_ptr<devhost::profile::Store> OpenProfile(const std::string& path, int busyMs, bool showsOnly,
                                                     const std::string& name, bool* readOnly, std::string* error)
{
    using devhost::profile::Access;
    using devhost::profile::OpenStatus;
    using devhost::profile::Store;
    OpenStatus status;
    *readOnly = false;
    std::unique_ptr<Store> store = Store::Open(path, busyMs, &status, error);
    if (store != nullptr || status != OpenStatus::ReadOnly)
        return store;
    if (!showsOnly) {
        *error += "; " + name + " would change it, so it did not run";
        return store;
    }
    *readOnly = true;
    return Store::Open(path, busyMs, &status, error, Access::ReadOnly);
}

}  // namespace

std::string DefaultProfilePath()
{
    const char* data = getenv("XDG_DATA_HOME");
    std::string base;
    if (data != nullptr && data[0] == '/')
        base = data;
    else {
        const char* home = getenv("HOME");
        if (home == nullptr || home[0] == '\0')
            return "";
        base = std::string(home) + "/.local/share";
    }
    return base + "/quorbel/profile.db";
}

int Run(int argc, char** argv)
{
    Command cmd;
    std::string error;
    if (!ParseArguments(argc, argv, &cmd, &error))
        return Usage(error);
    if (cmd.help) {
        PrintHelp();
        return ExitSuccess;
    }
    if (cmd.version)
        return PrintVersion();
    if (cmd.words.empty())
        return Usage("no command given");
    std::string name = cmd.words[0];
    std::vector<std::string> ops(cmd.words.begin() + 1, cmd.words.end());
    if (name == "help") {
        PrintHelp();
        return ExitSuccess;
    }
    static const char* const known[] = {"import", "export", "convert", "add", "contacts",
                                        "groups", "options", "codepage", "start"};
    bool isKnown = false;
    for (const char* k : known)
        isKnown = isKnown || name == k;
    if (!isKnown)
        return Usage("unknown command \"" + name + "\"");
    if (cmd.json && name != "contacts" && name != "groups" && name != "options")
        return Usage("--json goes with contacts, groups and options");
    if (cmd.format >= 0 && name != "export" && name != "convert")
        return Usage("--clb and --cdb go with export and convert");
    if (cmd.dryRun && name != "import")
        return Usage("--dry-run goes with import");
    if (cmd.force && name != "codepage")
        return Usage("--force goes with codepage");
    if (cmd.codePage != 0 && name == "codepage")
        return Usage("--codepage is for one run; 'quorbel codepage CP' sets the profile's code page");

    // Everything the command line says is checked before the profile is opened.
    std::string file, target;
    int convertFormat = -1, codePageTo = 0;
    NewContact newContact;
    std::vector<Assignment> assignments;
    if (name == "import" || name == "export") {
        if (ops.size() != 1)
            return Usage(name + " takes one file name");
        file = Absolute(ops[0]);
    } else if (name == "convert") {
        if (ops.size() != 2)
            return Usage("convert takes a CLB file and the file to write");
        file = Absolute(ops[0]);
        target = Absolute(ops[1]);
        convertFormat = ConvertFormat(cmd.format, target);
        if (convertFormat < 0)
            return Usage("convert cannot tell the format of " + ops[1] +
                         " by its name: give --cdb or --clb, or end the name in .cdb or .clb");
    } else if (name == "codepage") {
        if (ops.size() > 1)
            return Usage("codepage takes at most one code page");
        if (ops.size() == 1 && !ParseCodePage(ops[0], &codePageTo, &error))
            return Usage(error);
    } else if (name == "add") {
        if (!ParseNewContact(ops, &newContact, &error))
            return Usage(error);
    } else if (name == "options") {
        if (!ParseAssignments(ops, &assignments, &error))
            return Usage(error);
    } else if (!ops.empty()) {
        return Usage(name + " takes no arguments");
    }
    int busyMs;
    if (!BusyTimeout(&busyMs, &error))
        return Usage(error);

    std::string why;
    if ((name == "import" || name == "convert") && !CheckClbFile(file, &why)) {
        Say("cannot " + name + " " + ops[0] + ": " + why);
        return ExitFailed;
    }
    if (name == "convert" && !CheckExportTarget(target, &why)) {
        Say("cannot write " + ops[1] + ": " + why);
        return ExitFailed;
    }
    struct stat in, out;
    if (name == "convert" && stat(target.c_str(), &out) == 0 && stat(file.c_str(), &in) == 0 &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return Usage("convert would write over the file it reads, and drop the lines it cannot import: name "
                     "another file to write");
    if (name == "export" && !CheckExportTarget(file, &why)) {
        Say("cannot export to " + ops[0] + ": " + why);
        return ExitFailed;
    }
    // A conversion runs on a profile of its own that lives in memory only,
    // and so does a dry run where there is no profile yet: the user's
    // profile is not even made.
    std::unique_ptr<devhost::profile::Store> store;
    std::string profilePath = cmd.profile;
    bool useProfile = name != "convert";
    if (!cmd.profileGiven) {
        profilePath = DefaultProfilePath();
        if (useProfile && profilePath.empty()) {
            Say("neither XDG_DATA_HOME nor HOME is set: name the profile with --profile PATH");
            return ExitFailed;
        }
    }
    // A conversion does not use the profile, but must not write over it either.
    if (name == "convert" && !profilePath.empty()) {
        std::string which = ProfileFileAt(profilePath, target);
        if (!which.empty()) {
            Say("cannot write " + ops[1] + ": it is " + which + " (" + profilePath +
                "), which the conversion would overwrite; nothing was written");
            return ExitUsage;
        }
    }
    struct stat profileStat;
    if (cmd.dryRun && stat(profilePath.c_str(), &profileStat) != 0 && errno == ENOENT)
        useProfile = false;
    if (useProfile && !cmd.profileGiven && !MakeFolders(FolderOf(profilePath), &error)) {
        Say(error);
        return ExitFailed;
    }
    bool readOnly = false;
    if (useProfile) {
        int refused = RefuseProfileTargets(profilePath, name, file, ops.empty() ? "" : ops[0], assignments);
        if (refused >= 0)
            return refused;
        bool showsOnly = name == "contacts" || name == "groups" || (name == "options" && assignments.empty()) ||
                         (name == "codepage" && codePageTo == 0);
        store = OpenProfile(profilePath, busyMs, showsOnly, name, &readOnly, &error);
        if (store == nullptr) {
            Say(error);
            return ExitFailed;
        }
    }

    Host& host = Host::Get();
    host.Reset();
    if (store != nullptr && !store->LoadInto(host, &error)) {
        Say(error);
        return ExitFailed;
    }
    if (name == "codepage")
        return RunCodePageCommand(host, codePageTo, cmd.force);
    int codePage = cmd.codePage;
    if (codePage == 0 && !ProfileCodePage(host, &codePage, &error)) {
        Say(error);
        return ExitFailed;
    }
    SetRunCodePage(codePage);
    if (name == "add" && !EncodeNewContact(&newContact, codePage, &error))
        return Usage(error);
    if (cmd.dryRun) {
        host.SetPersistence(nullptr);
        SkipStartupRuns(host);
    }
    if (cmd.langpackGiven) {
        devhost::Langpack langpack;
        std::vector<std::string> warnings;
        if (!devhost::ReadLangpack(cmd.langpack, codePage, &langpack, &warnings, &error)) {
            Say(error);
            return ExitFailed;
        }
        for (const std::string& w : warnings)
            Say(w);
        host.translations = langpack.translations;
    }
    RunState run;
    run.contactsBefore = host.ContactCount();
    devhost::DesktopReset();
    devhost::OnMessageBox([&run, &host, &store](const devhost::BoxSeen& box) {
        bool imported = box.caption == Translated("Done");
        bool summary = imported || box.caption == Translated("Backup done");
        if (summary)
            ++run.summaries;
        if (box.caption == Translated("Error"))
            ++run.errors;
        else if (!summary)
            ++run.problems;
        // An import commits before its summary: one shown after a failed
        // write counts contacts that only this run's memory holds.
        if (imported && store != nullptr && store->Failed()) {
            ++run.unstoredImports;
            run.unstoredContacts += host.ContactCount() - run.contactsBefore;
        }
        if (imported)
            run.contactsBefore = host.ContactCount();
        std::string caption = Shown(box.caption);
        FILE* out = summary ? stdout : stderr;
        std::string line = "[" + caption + "] " + Shown(box.text, static_cast<int>(DisplayWidth(caption) + 3));
        fprintf(out, "%s\n", ToTerminal(line).c_str());
        fflush(out);
    });

    // The messenger's start.
    std::vector<HeldBack> held;
    bool startupFine = CheckStartupRuns(host, profilePath, readOnly, &held);
    DllMain(devhost::LinkedPluginInstance(), DLL_PROCESS_ATTACH, nullptr);
    MirandaPluginInfo(HostVersion);
    Load(host.Link());
    host.NotifyEvent(EvtModulesLoaded, 0, 0);
    // Held back for the start only: an Apply stores the switches as they were.
    for (const HeldBack& h : held)
        host.Set(nullptr, ModuleName, h.switchName, h.value, false);

    int result = ExitSuccess;
    int lineProblems = name == "start" ? run.problems : 0;
    if (name == "import") {
        int before = run.problems;
        result = RunImport(host, file, run);
        lineProblems = run.problems - before;
    } else if (name == "export")
        result = RunExport(host, file, cmd.format, run);
    else if (name == "convert") {
        int before = run.problems;
        result = RunImport(host, file, run);
        lineProblems = run.problems - before;
        if (result == ExitSuccess)
            result = RunExport(host, target, convertFormat, run);
    }
    else if (name == "add")
        result = RunAdd(host, newContact);
    else if (name == "contacts")
        result = ListContacts(host, cmd.json);
    else if (name == "groups")
        result = ListGroups(host, cmd.json);
    else if (name == "options") {
        if (!assignments.empty())
            ApplyOptions(host, assignments);
        result = ShowOptions(host, cmd.json);
    } else if (name == "start" && !startupFine)
        result = ExitFailed;
    fflush(stdout);

    Unload();
    DllMain(devhost::LinkedPluginInstance(), DLL_PROCESS_DETACH, nullptr);
    host.SetPersistence(nullptr);
    if (store != nullptr && !store->Close()) {
        Say(store->Failure());
        if (run.unstoredImports > 0)
            Say("none of the " + std::to_string(run.unstoredContacts) +
                (run.unstoredContacts == 1 ? " contact" : " contacts") + " imported above " +
                (run.unstoredContacts == 1 ? "was" : "were") + " stored in the profile");
        result = ExitFailed;
    }
    if (run.errors > 0 && result == ExitSuccess)
        result = ExitFailed;
    if (result == ExitSuccess && lineProblems > 0)
        result = ExitLineProblems;
    if (cmd.dryRun)
        Say("dry run: nothing was stored, the profile is as it was");
    return result;
}

}  // namespace quorbel_cli
