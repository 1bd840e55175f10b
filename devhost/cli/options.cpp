// The options command, over the option table.
#include "devhost/cli/options.h"

#include <cstdio>

#include "devhost/cli/checks.h"
#include "devhost/cli/exit_codes.h"
#include "devhost/cli/output.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/text.h"
#include "host/link.h"
#include "host/names.h"

namespace quorbel_cli {

namespace {

using devhost::Host;
using devhost::Value;

// Upper and lower case are the same here. Any other word, the empty one included, gives false and
// leaves *on as it was, so a switch given as "NAME=" is refused rather than read as off.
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

// FileCodePage has no row in OptionTable, so its name is joined on by hand after the loop. Without
// that the message for an unknown name would leave out a setting that ParseAssignments takes.
std::string OptionNames()
{
    std::string all;
    for (const OptionEntry& o : OptionTable)
        all += (all.empty() ? "" : ", ") + std::string(o.name);
    return all + " and " + FileCodePageSetting;
}

// What the plug-in reads of the stored FileCodePage; -1 when it is not stored as a number.
long StoredFileCodePage(Host& host)
{
    HostLink = host.Link();
    DWORD cp = 0;
    return ReadNumberSetting(nullptr, ModuleName, FileCodePageSetting, &cp) == 0 ? static_cast<long>(cp) : -1;
}

// The number must be a real one: -1, which StoredFileCodePage gives for "not stored", has to be
// caught by the caller first, as ShowOptions does with cp >= 0.
std::string FileCodePageShown(long cp)
{
    return cp == 0 ? "0 (the system's bytes)"
                   : std::to_string(cp) + " (" + (cp == 65001 ? std::string("UTF-8") : devhost::CodePageName(static_cast<int>(cp))) + ")";
}

// The plug-in's reader decides what a stored switch means. It asks the host
// through the link, which is the host's own table: the one Load is given,
// also before Load when the start-up runs are looked at.
int PluginSwitch(Host& host, const OptionEntry& entry)
{
    HostLink = host.Link();
    return ReadSwitch(entry.name, entry.defaultOn);
}

}  // namespace

// The result points into OptionTable itself, not at a copy. ApplyOptions depends on this, since it
// matches an assignment to its row by comparing addresses.
const OptionEntry* FindOption(const std::string& name)
{
    for (const OptionEntry& o : OptionTable)
        if (Lower(o.name) == Lower(name))
            return &o;
    return nullptr;
}

OptionValue CurrentOption(Host& host, const OptionEntry& entry)
{
    OptionValue out;
    // Options belong to the null contact, which holds the global settings.
    auto v = host.Find(nullptr, ModuleName, entry.name);
    if (entry.path) {
        // A value of another type under a path's name counts as not set, and out.path then stays
        // empty.
        out.set = v.has_value() && v->type == DbvtText;
        if (out.set)
            out.path = v->text;
        return out;
    }
    // For a switch, set tells only whether something is stored. The on value has a meaning either
    // way, because the plug-in's reader is handed the row's default for a missing setting.
    out.set = v.has_value();
    out.on = PluginSwitch(host, entry);
    return out;
}

bool ParseFileCodePage(const std::string& text, int* cp, std::string* error)
{
    std::string v = Lower(text);
    // 0 and UTF-8 are settled before ParseCodePage is asked, so that they are accepted whatever it
    // says of them.
    if (v == "0") {
        *cp = 0;
        return true;
    }
    if (v == "65001" || v == "utf-8" || v == "utf8") {
        *cp = 65001;
        return true;
    }
    // ParseCodePage's own reason is dropped: the message below names the setting and also lists 0
    // and 65001, which are handled above.
    std::string why;
    if (devhost::ParseCodePage(text, cp, &why))
        return true;
    *error = std::string(FileCodePageSetting) + " takes 0 (the names as the system's bytes), 65001 (UTF-8) or " +
             "the number of an ANSI code page, such as 1250, 1251 or 1252, not \"" + text + "\"";
    return false;
}

void StoreFileCodePage(Host& host, int cp)
{
    host.SetDword(nullptr, ModuleName, FileCodePageSetting, static_cast<DWORD>(cp));
}

// Words before a bad one have already gone into *out and *fileCodePage when this returns false, so
// a caller should use them only after true. *fileCodePage is not touched when no word names it, so
// the value the caller put there shows whether one was given.
bool ParseAssignments(const std::vector<std::string>& words, std::vector<Assignment>* out, int* fileCodePage,
                      std::string* error)
{
    for (const std::string& word : words) {
        // The first equals sign divides the word, so a path may hold more of them:
        // "ClbPath=/a=b.clb" gives the name ClbPath and the value "/a=b.clb".
        size_t eq = word.find('=');
        if (eq == std::string::npos) {
            *error = "options takes NAME=VALUE, not \"" + word + "\"";
            return false;
        }
        // This comes before FindOption, which searches only the nine rows and would report the
        // name as unknown.
        if (Lower(word.substr(0, eq)) == Lower(FileCodePageSetting)) {
            if (!ParseFileCodePage(word.substr(eq + 1), fileCodePage, error))
                return false;
            continue;
        }
        Assignment a;
        a.entry = FindOption(word.substr(0, eq));
        if (a.entry == nullptr) {
            *error = "unknown option name \"" + word.substr(0, eq) + "\"; the options are " + OptionNames();
            return false;
        }
        std::string value = word.substr(eq + 1);
        if (a.entry->path) {
            // An empty value clears the path, so it is kept as it is and not made absolute.
            a.path = value.empty() ? value : Absolute(value);
            a.given = value;
            // The limit applies to the absolute path, so a short relative name can be refused when
            // the folder it is resolved in has a long path.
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
        // An option named twice is added twice; ApplyOptions settles which one counts.
        out->push_back(a);
    }
    return true;
}

void ApplyOptions(Host& host, const std::vector<Assignment>& changes, bool windowsPathsAsGiven)
{
    // The loop runs over the table and not over the changes, so that all nine are written in the
    // table's order. An option that was not set is stored too, with the value it reads as now, and
    // counts as set from then on.
    for (const OptionEntry& entry : OptionTable) {
        OptionValue v = CurrentOption(host, entry);
        // There is no break, so the last word for an option wins: NAME=on followed by NAME=off
        // stores 0.
        for (const Assignment& a : changes)
            if (a.entry == &entry) {
                // Both fields are copied whatever the option's kind; the store below uses only the
                // one that fits it.
                v.on = a.on;
                v.path = windowsPathsAsGiven && IsWindowsPath(a.given) ? a.given : a.path;
            }
        if (entry.path)
            host.SetText(nullptr, ModuleName, entry.name, v.path);
        else
            host.SetByte(nullptr, ModuleName, entry.name, v.on ? 1 : 0);
    }
}

int ShowOptions(Host& host, bool json)
{
    // Serves the value and the default alike. A path's default comes from a fresh OptionValue,
    // whose path is empty, and so shows as "(empty)".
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
            // The string JsonString returns lives until the end of this whole statement, so the
            // pointer from c_str() is still good while printf reads it. Moving it into a variable
            // of its own beforehand would leave it dangling.
            printf("%s\n  {\"name\": \"%s\", \"kind\": \"%s\", \"value\": %s, \"default\": %s, \"set\": %s}",
                   first ? "" : ",", entry.name, entry.path ? "path" : "switch",
                   entry.path ? JsonString(v.path).c_str() : (v.on ? "true" : "false"),
                   entry.path ? "\"\"" : (entry.defaultOn ? "true" : "false"), v.set ? "true" : "false");
            first = false;
        }
        long cp = StoredFileCodePage(host);
        // A code page that is not stored prints as value 0 with set false, while a stored 0 prints
        // as value 0 with set true; only set tells the two apart.
        printf("%s\n  {\"name\": \"%s\", \"kind\": \"codepage\", \"value\": %ld, \"default\": 0, \"set\": %s}",
               first ? "" : ",", FileCodePageSetting, cp >= 0 ? cp : 0L, cp >= 0 ? "true" : "false");
        printf("\n]\n");
        return ExitSuccess;
    }
    std::vector<std::vector<std::string>> table = {{"NAME", "VALUE", "DEFAULT", "MEANING"}};
    for (const OptionEntry& entry : OptionTable) {
        OptionValue v = CurrentOption(host, entry);
        OptionValue d;
        // d.path is left empty, which is the default of every path option.
        d.on = entry.defaultOn;
        table.push_back({entry.name, shown(entry, v) + (v.set ? "" : " (not set)"), shown(entry, d), entry.meaning});
    }
    // The options page's list, the tenth; the page stores it apart from the nine.
    long cp = StoredFileCodePage(host);
    table.push_back({FileCodePageSetting, cp >= 0 ? FileCodePageShown(cp) : std::string("0 (not set)"),
                     FileCodePageShown(0), "code page of the CLB and CDB files"});
    PrintTable(table);
    return ExitSuccess;
}

}  // namespace quorbel_cli
