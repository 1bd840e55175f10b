// The export driver: the whole database, group by group, then the rest.
#include "export/export.h"

#include <string>
#include <vector>

#include "export/writer.h"
#include "host/format.h"
#include "host/link.h"
#include "host/names.h"
#include "settings/settings.h"
#include "ui/chooser.h"

namespace {

constexpr size_t SummarySize = 1024;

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
    for (HANDLE c = reinterpret_cast<HANDLE>(CallHost(SvcFindFirst, 0, 0)); c != nullptr;
         c = reinterpret_cast<HANDLE>(CallHost(SvcFindNext, reinterpret_cast<WPARAM>(c), 0))) {
        ExportEntry e{c, false, {}, false};
        DBVARIANT value = {};
        if (ReadSetting(c, "CList", "Group", &value) == 0) {
            if (value.type == DbvtText && value.text != nullptr) {
                e.hasGroup = true;
                e.group = value.text;
            }
            FreeSetting(&value);
        }
        all.push_back(std::move(e));
    }
    return all;
}

HANDLE CreateStartupFile()
{
    DBVARIANT path;
    if (ReadOwnText(SetExportPath, &path) != 0)
        return nullptr;
    HANDLE file = CreateFileA(path.text, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    FreeSetting(&path);
    return file;
}

// Writes one contact and acts on the result; returns false when the export must end.
bool Save(HANDLE contact, HANDLE file, int* saved)
{
    switch (WriteContactLine(contact, file)) {
    case LineWritten:
        ++*saved;
        return true;
    case LineWriteFailed:
        ShowMessage(Translate("Error writing to the file. Is the disk full?"), Translate("Error"));
        return false;
    case LineTooLong:
        ShowMessage(Translate("One contact had too long nickname or groupname.\nThe contact was not saved."),
                    Translate("Error"));
        return true;
    default:
        return true;
    }
}

}  // namespace

int ExportContacts(int fromStartup)
{
    HANDLE file = fromStartup ? CreateStartupFile()
                              : reinterpret_cast<HANDLE>(ChooseContactFile(1, nullptr, 0));
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return 0;

    std::vector<ExportEntry> contacts = ReadContacts();
    BeginExportLookups();
    int saved = 0;
    bool going = true;
    for (WPARAM number = 1; going; ++number) {
        const char* name = reinterpret_cast<const char*>(CallHost(SvcGroupGetName2, number, 0));
        if (name == nullptr)
            break;
        // The host's text lasts only until its next call, and a box may come first.
        std::string group = name;
        for (ExportEntry& e : contacts) {
            if (e.handled || !e.hasGroup || lstrcmpiA(e.group.c_str(), group.c_str()) != 0)
                continue;
            e.handled = true;
            if (!(going = Save(e.contact, file, &saved)))
                break;
        }
    }
    // The contacts without a group, and those whose group names no group of the list.
    for (ExportEntry& e : contacts) {
        if (!going)
            break;
        if (!e.handled)
            going = Save(e.contact, file, &saved);
    }
    EndExportLookups();
    CloseHandle(file);
    if (!going || fromStartup)
        return 0;

    int total = static_cast<int>(CallHost(SvcGetCount, 0, 0));
    char summary[SummarySize], caption[SummarySize];
    if (saved == 0) {
        FormatBounded(summary, sizeof summary, "%s", Translate("No contacts found."));
        FormatBounded(caption, sizeof caption, "%s", Translate("Error"));
    } else {
        FormatBounded(summary, sizeof summary,
                      TranslateFormat(saved == 1 ? "%d contact saved\nThere are %d contacts in the database"
                                                 : "%d contacts saved\nThere are %d contacts in the database"),
                      saved, total);
        FormatBounded(caption, sizeof caption, "%s", Translate("Backup done"));
    }
    ShowMessage(summary, caption);
    return 0;
}
