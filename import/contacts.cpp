// Creation of imported ICQ contacts and of their contact-list groups.
#include "import/contacts.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "clb/reader.h"
#include "host/groups.h"
#include "host/link.h"
#include "host/name_conversion.h"
#include "host/names.h"
#include "host/run_report.h"

namespace {

// What one walk found, for the length of one import.
struct ImportLookups {
    std::unordered_map<DWORD, HANDLE> firstByUin;
    std::unordered_set<std::string> groups;
    int groupCount;                  // entries 0 .. groupCount-1 exist
};
ImportLookups* Lookups = nullptr;

DWORD UinOf(HANDLE contact)
{
    DWORD uin = 0;
    return ReadNumberSetting(contact, IcqModule, UinSetting, &uin) == 0 ? uin : 0;
}

int WalkGroupExists(const char* name)
{
    bool same = false;
    WalkGroupList([&](int, const char* entry) {
        same = entry != nullptr && strcmp(entry, name) == 0;
        return same;
    });
    return same ? 1 : 0;
}

// Adds the names of the group list from entry from on to the lookups;
// returns the number of the first missing entry.
int AddGroupNames(int from)
{
    return WalkGroupList([](int, const char* entry) {
        if (entry != nullptr)
            Lookups->groups.insert(entry);
        return false;
    }, from);
}

}  // namespace

void BeginImportLookups()
{
    EndImportLookups();
    Lookups = new ImportLookups;
    WalkContacts([](HANDLE c) {
        Lookups->firstByUin.emplace(UinOf(c), c);   // keeps the first of equal UINs
        return false;
    });
    Lookups->groupCount = AddGroupNames(0);
}

void EndImportLookups()
{
    delete Lookups;
    Lookups = nullptr;
}

HANDLE FindContactByUin(DWORD uin)
{
    if (Lookups != nullptr) {
        auto it = Lookups->firstByUin.find(uin);
        return it == Lookups->firstByUin.end() ? nullptr : it->second;
    }
    return WalkContacts([uin](HANDLE c) { return UinOf(c) == uin; });
}

int GroupExists(const char* name)
{
    if (Lookups != nullptr)
        return Lookups->groups.count(name) != 0 ? 1 : 0;
    return WalkGroupExists(name);
}

void CreateGroup(const char* name)
{
    if (GroupExists(name))
        return;
    CreateParentGroups(name);

    int number = Lookups != nullptr ? Lookups->groupCount : WalkGroupList([](int, const char*) { return false; });
    if (!WriteGroupEntry(number, name))
        return;   // nothing is written; the contact keeps its group setting
    if (Lookups != nullptr) {
        Lookups->groups.insert(name);
        // The next free number lies past any entries that already followed.
        Lookups->groupCount = AddGroupNames(Lookups->groupCount + 1);
    }
}

void CreateParentGroups(const char* name)
{
    if (strrchr(name, '\\') == nullptr)
        return;
    char* parent = strdup(name);
    if (parent == nullptr) {
        ReportRun(RunFailed);
        ShowMessage(Translate("Insufficient memory available"), Translate("Error"));
        return;
    }
    *strrchr(parent, '\\') = '\0';
    CreateGroup(parent);
    free(parent);
}

int AddImportedContact(const char* group, DWORD uin, const char* nick)
{
    // A name the file's code page cannot read would be stored as something
    // the file never said: the whole line is left out.
    if (!FileNameValid(group) || !FileNameValid(nick))
        return AddInvalidName;
    if (FindContactByUin(uin) != nullptr)
        return AddUinPresent;
    HANDLE contact = reinterpret_cast<HANDLE>(CallHost(SvcAddContact, 0, 0));
    if (contact == nullptr)
        return AddRefused;
    if (Lookups != nullptr)
        Lookups->firstByUin.emplace(uin, contact);
    WriteDwordSetting(contact, IcqModule, UinSetting, uin);
    WriteTextSetting(contact, ProtocolModule, ProtocolSetting, IcqModule);
    WriteImportedNames(contact, nick, strcmp(group, ClbNoGroup) != 0 ? group : nullptr);
    return AddCreated;
}

void WriteImportedNames(HANDLE contact, const char* nick, const char* group)
{
    // The names in the file's bytes decide what is no name; then they are
    // written as the database keeps them.
    char name[NameBufferSize];
    if (strcmp(nick, ClbUnknownNick) != 0) {
        FileNameToDatabase(nick, name, sizeof name);
        WriteNameSetting(contact, ClistModule, MyHandleSetting, name);
    }
    if (group != nullptr) {
        FileNameToDatabase(group, name, sizeof name);
        CreateGroup(name);
        WriteNameSetting(contact, ClistModule, GroupSetting, name);
    }
}
