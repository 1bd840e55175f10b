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
#include "host/names.h"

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
    DBVARIANT value = {};
    if (ReadSetting(contact, IcqModule, UinSetting, &value) != 0)
        return 0;
    if (value.type == DbvtText) {
        FreeSetting(&value);
        return 0;
    }
    return value.type == DbvtDword ? value.dwordValue
         : value.type == DbvtWord ? value.wordValue
         : value.type == DbvtByte ? value.byteValue : 0;
}

int WalkGroupExists(const char* name)
{
    for (int i = 0;; ++i) {
        DBVARIANT value;
        if (ReadGroupEntry(i, &value) != 0)
            return 0;
        const char* entry = GroupEntryName(value);
        int same = entry != nullptr && strcmp(entry, name) == 0;
        FreeSetting(&value);
        if (same)
            return 1;
    }
}

int FirstFreeGroupNumber()
{
    for (int i = 0;; ++i) {
        DBVARIANT value;
        if (ReadGroupEntry(i, &value) != 0)
            return i;
        FreeSetting(&value);
    }
}

}  // namespace

void BeginImportLookups()
{
    EndImportLookups();
    Lookups = new ImportLookups;
    for (HANDLE c = reinterpret_cast<HANDLE>(CallHost(SvcFindFirst, 0, 0)); c != nullptr;
         c = reinterpret_cast<HANDLE>(CallHost(SvcFindNext, reinterpret_cast<WPARAM>(c), 0)))
        Lookups->firstByUin.emplace(UinOf(c), c);   // keeps the first of equal UINs
    int i = 0;
    for (;; ++i) {
        DBVARIANT value;
        if (ReadGroupEntry(i, &value) != 0)
            break;
        if (const char* entry = GroupEntryName(value))
            Lookups->groups.insert(entry);
        FreeSetting(&value);
    }
    Lookups->groupCount = i;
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
    for (HANDLE c = reinterpret_cast<HANDLE>(CallHost(SvcFindFirst, 0, 0)); c != nullptr;
         c = reinterpret_cast<HANDLE>(CallHost(SvcFindNext, reinterpret_cast<WPARAM>(c), 0)))
        if (UinOf(c) == uin)
            return c;
    return nullptr;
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

    int number = Lookups != nullptr ? Lookups->groupCount : FirstFreeGroupNumber();
    if (!WriteGroupEntry(number, name))
        return;   // nothing is written; the contact keeps its group setting
    if (Lookups != nullptr) {
        Lookups->groups.insert(name);
        // The next free number lies past any entries that already followed.
        ++Lookups->groupCount;
        for (DBVARIANT v; ReadGroupEntry(Lookups->groupCount, &v) == 0; ++Lookups->groupCount) {
            if (const char* more = GroupEntryName(v))
                Lookups->groups.insert(more);
            FreeSetting(&v);
        }
    }
}

void CreateParentGroups(const char* name)
{
    if (strrchr(name, '\\') == nullptr)
        return;
    char* parent = strdup(name);
    if (parent == nullptr) {
        ShowMessage(Translate("Insufficient memory available"), Translate("Error"));
        return;
    }
    *strrchr(parent, '\\') = '\0';
    CreateGroup(parent);
    free(parent);
}

int AddImportedContact(const char* group, DWORD uin, const char* nick)
{
    if (FindContactByUin(uin) != nullptr)
        return AddUinPresent;
    HANDLE contact = reinterpret_cast<HANDLE>(CallHost(SvcAddContact, 0, 0));
    if (contact == nullptr)
        return AddRefused;
    if (Lookups != nullptr)
        Lookups->firstByUin.emplace(uin, contact);
    WriteDwordSetting(contact, IcqModule, UinSetting, uin);
    WriteTextSetting(contact, ProtocolModule, ProtocolSetting, IcqModule);
    if (strcmp(nick, "Unknown") != 0)
        WriteTextSetting(contact, ClistModule, MyHandleSetting, nick);
    if (strcmp(group, ClbNoGroup) != 0) {
        CreateGroup(group);
        WriteTextSetting(contact, ClistModule, GroupSetting, group);
    }
    return AddCreated;
}
