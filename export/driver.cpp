// The export driver: the whole database, group by group, then the rest.
#include "export/export.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/target.h"
#include "export/writer.h"
#include "host/allocation_barrier.h"
#include "host/format.h"
#include "host/groups.h"
#include "host/link.h"
#include "host/name_conversion.h"
#include "host/names.h"
#include "host/run_report.h"
#include "host/sizes.h"
#include "settings/settings.h"
#include "ui/chooser.h"
#include "ui/progress_window.h"

namespace {

// A contact and its "CList"/"Group" text, read once for the whole export.
struct ExportEntry {
    HANDLE contact;
    bool hasGroup;
    std::string group;
    bool handled;                // taken by a group's pass
};

std::vector<ExportEntry> ReadContacts()
{
    std::vector<ExportEntry> all;
    // Room for as many as the database says it holds, made once: growing by
    // doubling copied the list again and again (a million contacts, some
    // hundred megabytes moved and touched), and took more room at its last
    // step than the count itself does.
    const int count = static_cast<int>(CallHost(SvcGetCount, 0, 0));
    if (count > 0) {
#if defined(__cpp_exceptions)
        try {
            all.reserve(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            // A count beyond memory: the list grows as it is read, as it can.
        }
#else
        all.reserve(static_cast<size_t>(count));
#endif
    }
    WalkContacts([&all](HANDLE c) {
        ExportEntry e{c, false, {}, false};
        DBVARIANT value = {};
        if (ConvertingNames())
            value.type = DatabaseNameType();
        if (ReadSetting(c, ClistModule, GroupSetting, &value) == 0) {
            // Converted, it is compared as the database holds it: names
            // that look alike in the file's code page are still other groups.
            char name[NameBufferSize];
            if (ConvertingNames() ? DatabaseNameOf(value, name, sizeof name) : value.type == DbvtText && value.text != nullptr) {
                e.hasGroup = true;
                e.group = ConvertingNames() ? name : value.text;
            }
            FreeSetting(&value);
        }
        all.push_back(std::move(e));
        return false;
    });
    return all;
}

// The full names of the host's groups by number from 1, up to the first
// number without one. Each is copied: the host's text lasts until its next call.
std::vector<std::string> ReadGroupNames()
{
    std::vector<std::string> names;
    // The group service gives names only in the system's code page: while
    // converting, the list itself is read, entry n being group n + 1.
    const bool converting = ConvertingNames();
    for (WPARAM number = 1;; ++number) {
        char converted[NameBufferSize];
        DBVARIANT entry;
        const char* name = nullptr;
        if (converting) {
            if (ReadGroupEntry(static_cast<int>(number - 1), &entry) != 0)
                return names;
            // Kept in converted, as the database holds it.
            const char* held = GroupEntryName(entry, converted);
            FreeSetting(&entry);
            name = held != nullptr ? held : "";
        } else {
            name = reinterpret_cast<const char*>(CallHost(SvcGroupGetName2, number, 0));
            if (name == nullptr)
                return names;
        }
        names.push_back(name);
    }
}

// The contacts of each group, in the host's contact order: a contact goes to
// the first group, by number, whose name matches its own without regard to
// letter case, and is marked handled. One sort of the names and one search
// per contact, instead of a walk of all contacts per group.
std::vector<std::vector<size_t>> GroupContacts(std::vector<ExportEntry>* contacts, const std::vector<std::string>& names)
{
    std::vector<size_t> sorted(names.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    // Stable: among names that compare alike, the lowest number comes first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](size_t a, size_t b) { return lstrcmpiA(names[a].c_str(), names[b].c_str()) < 0; });
    std::vector<std::vector<size_t>> members(names.size());
    // Many contacts share a group's text: each text is searched once.
    std::unordered_map<std::string, int> groupOf;
    for (size_t c = 0; c < contacts->size(); ++c) {
        ExportEntry& e = (*contacts)[c];
        // An empty group is written as no group ("General", or CDB number 1),
        // so it goes with the contacts that have none, where a re-import puts it.
        if (!e.hasGroup || e.group.empty())
            continue;
        auto known = groupOf.find(e.group);
        if (known == groupOf.end()) {
            auto first = std::lower_bound(sorted.begin(), sorted.end(), e.group, [&](size_t g, const std::string& key) {
                return lstrcmpiA(names[g].c_str(), key.c_str()) < 0;
            });
            bool found = first != sorted.end() && lstrcmpiA(names[*first].c_str(), e.group.c_str()) == 0;
            known = groupOf.emplace(e.group, found ? static_cast<int>(*first) : -1).first;
        }
        if (known->second < 0)
            continue;
        e.handled = true;
        members[static_cast<size_t>(known->second)].push_back(c);
    }
    return members;
}

// Opens the export's file at "ExportPath"; false when it is missing or cannot be written.
bool OpenStartupFile(ExportFile* out)
{
    DBVARIANT path;
    if (ReadOwnText(ExportPathSetting, &path) != 0)
        return false;
    bool opened = OpenExportFile(out, path.text);
    FreeSetting(&path);
    return opened;
}

// Asks for the file in the save dialog; false when cancelled or it cannot be written.
bool OpenChosenFile(ExportFile* out)
{
    char path[ChooserPathSize];
    return ChooseContactFile(ChooseToSave, path, sizeof path) == 1 && OpenExportFile(out, path);
}

// The one message of a failed write, whatever its cause; error, the
// system's code for it, adds its reason on a second line unless it is 0.
void ShowWriteError(DWORD error)
{
    ReportRun(RunFailed);
    const char* message = Translate("Error writing to the file. Is the disk full?");
    if (error == 0) {
        ShowMessage(message, Translate("Error"));
        return;
    }
    char reason[ExportReasonSize];
    SystemReason(error, reason, sizeof reason);
    char line[ExportSummarySize], text[ExportSummarySize];
    FormatBounded(line, sizeof line, TranslateFormat("The system's reason: %s"), reason);
    FormatBounded(text, sizeof text, "%s\n%s", message, line);
    ShowMessage(text, Translate("Error"));
}

// Writes one contact and acts on the result, counting what is left out by
// reason; returns false when the export must end.
bool Save(HANDLE contact, HANDLE file, int* saved, RunLeftOut* left)
{
    // Nothing is in the file before the first contact saved.
    switch (*saved == 0 ? WriteFirstContactLine(contact, file) : WriteContactLine(contact, file)) {
    case LineWritten:
        ++*saved;
        return true;
    case LineWriteFailed:
        ShowWriteError(GetLastError());
        return false;
    case LineTooLong:
        ++left->tooLong;
        ReportRun(RunContactNotSaved);
        ShowMessage(Translate("One contact had too long nickname or groupname.\nThe contact was not saved."),
                    Translate("Error"));
        return true;
    case LineNoIdentifier:
        ++left->notInFormat;
        return true;
    case LineHidden:
        ++left->hidden;
        return true;
    default:
        return true;
    }
}

// Appends to summary, on a line of its own, what the export left out with
// the count of each reason; nothing when it left out no contact.
void AddLeftOutLine(char* summary, size_t size, const RunLeftOut& left)
{
    // Each translated as it is used: the host's text may last only until its next translation.
    const struct {
        int count;
        const char* format;
    } reasons[] = {
        {left.notInFormat, left.cdb ? Translatable("%d neither ICQ nor Jabber") : Translatable("%d not ICQ")},
        {left.hidden, Translatable("%d hidden")},
        {left.tooLong, Translatable("%d with too long names")},
    };
    char list[ExportSummarySize] = "";
    for (const auto& reason : reasons) {
        if (reason.count == 0)
            continue;
        char part[ExportSummarySize];
        FormatBounded(part, sizeof part, TranslateFormat(reason.format), reason.count);
        char joined[ExportSummarySize];
        FormatBounded(joined, sizeof joined, list[0] == '\0' ? "%s%s" : "%s, %s", list, part);
        FormatBounded(list, sizeof list, "%s", joined);
    }
    if (list[0] == '\0')
        return;
    char line[ExportSummarySize], text[ExportSummarySize];
    FormatBounded(line, sizeof line, TranslateFormat("Left out: %s"), list);
    FormatBounded(text, sizeof text, "%s\n%s", summary, line);
    FormatBounded(summary, size, "%s", text);
}

// The export itself, while no other import or export runs.
int RunExport(int fromStartup)
{
    ExportFile out;
    if (!(fromStartup ? OpenStartupFile(&out) : OpenChosenFile(&out)))
        return 0;
    HANDLE file = out.file;

    BeginExportNameConversion(FileCodePage());
    int saved = 0;
    RunLeftOut left = {};
    bool going = true;
    bool complete = RunUnlessOutOfMemory([&] {
        std::vector<ExportEntry> contacts = ReadContacts();
        // The group list is read twice, for two questions: the host's group
        // service gives the groups as the contact list names them, in the
        // order the export writes them; the writer's lookups give each full
        // name the position of its first stored entry, the number a CDB line
        // carries. The service tells no positions, so neither read serves both.
        std::vector<std::vector<size_t>> byGroup = GroupContacts(&contacts, ReadGroupNames());
        BeginExportLookups();
        for (const std::vector<size_t>& members : byGroup) {
            for (size_t i : members)
                if (!(going = Save(contacts[i].contact, file, &saved, &left)))
                    break;
            if (!going)
                break;
        }
        // The contacts without a group, and those whose group names no group of the list.
        for (ExportEntry& e : contacts) {
            if (!going)
                break;
            if (!e.handled)
                going = Save(e.contact, file, &saved, &left);
        }
    });
    EndExportLookups();
    if (!complete) {
        EndNameConversion();
        AbandonExportFile(&out);
        ReportRun(RunFailed);
        ShowMessage(Translate("Insufficient memory available"), Translate("Error"));
        return 0;
    }
    if (!going) {
        EndNameConversion();
        AbandonExportFile(&out);
        return 0;
    }
    // An export with no contact would replace an earlier backup with nothing.
    const bool kept = saved == 0 && !out.direct && out.targetExists;
    if (kept) {
        AbandonExportFile(&out);
    } else if (!FinishExportFile(&out)) {
        EndNameConversion();
        ShowWriteError(GetLastError());
        return 0;
    }
    if (fromStartup) {
        ShowCodePageNotes(true);
        ShowLostNames(true);
        EndNameConversion();
        return 0;
    }

    int total = static_cast<int>(CallHost(SvcGetCount, 0, 0));
    left.cdb = CdbFormat() != 0;
    char summary[ExportSummarySize], caption[ExportSummarySize];
    if (saved == 0) {
        FormatBounded(summary, sizeof summary, "%s", Translate("No contacts found."));
        AddLeftOutLine(summary, sizeof summary, left);
        if (kept) {
            char keptLine[ExportSummarySize], text[ExportSummarySize];
            FormatBounded(keptLine, sizeof keptLine,
                          TranslateFormat("%s was left as it was: it still holds the earlier export."), out.target);
            FormatBounded(text, sizeof text, "%s\n%s", summary, keptLine);
            FormatBounded(summary, sizeof summary, "%s", text);
        }
        FormatBounded(caption, sizeof caption, "%s", Translate("Error"));
    } else {
        FormatBounded(summary, sizeof summary,
                      TranslateFormat(saved == 1 ? "%d contact saved\nThere are %d contacts in the database"
                                                 : "%d contacts saved\nThere are %d contacts in the database"),
                      saved, total);
        AddLeftOutLine(summary, sizeof summary, left);
        FormatBounded(caption, sizeof caption, "%s", Translate("Backup done"));
    }
    ReportLeftOut(left);
    // No contact saved is a failure: the box says so under the caption "Error".
    AppendCodePageNotes(summary, sizeof summary, true);
    ReportRun(saved == 0 ? RunFailed : RunExported, saved, total);
    ShowMessage(summary, caption);
    ShowLostNames(true);
    EndNameConversion();
    return 0;
}

}  // namespace

int ExportContacts(int fromStartup)
{
    // A line problem's box or an import's progress window lets the menu be
    // used while that run goes on; a second run then would share its names'
    // conversion.
    RunProgress run;
    if (!BeginRun(&run))
        return 0;
    RunExport(fromStartup);
    EndRun(&run);
    return 0;
}
