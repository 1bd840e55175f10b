// Creation of imported Jabber contacts.
#include "import/jabber.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "clb/record.h"
#include "host/link.h"
#include "host/name_conversion.h"
#include "host/names.h"
#include "import/contacts.h"

struct JabberLookups {
    std::unordered_set<std::string> jids;    // in ASCII lower case
};

void JabberLookupsEnd::operator()(JabberLookups* lookups) const
{
    delete lookups;
}

namespace {

// A JID as it is compared: the messenger's Jabber protocol finds a contact
// by its address whatever the letter case of its ASCII letters.
std::string JidKey(const char* jid)
{
    std::string key(jid);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

JabberLookups* MakeLookups()
{
    auto* lookups = new JabberLookups;
    WalkContacts([lookups](HANDLE contact) {
        DBVARIANT value;
        if (ReadSetting(contact, JabberModule, JidSetting, &value) == 0) {
            if ((value.type == DbvtText || value.type == DbvtUtf8) && value.text != nullptr)
                lookups->jids.insert(JidKey(value.text));
            FreeSetting(&value);
        }
        return false;
    });
    return lookups;
}

}  // namespace

int AddJabberContact(JabberLookupsHolder* lookups, const char* group, const char* jid, const char* nick)
{
    // As for an ICQ line: a name the file's code page cannot read leaves the
    // whole line out.
    if (!FileNameValid(group) || !FileNameValid(nick))
        return JabberInvalidName;
    if (!*lookups)
        lookups->reset(MakeLookups());
    std::string key = JidKey(jid);
    if ((*lookups)->jids.count(key) != 0)
        return JabberPresent;
    HANDLE contact = reinterpret_cast<HANDLE>(CallHost(SvcAddContact, 0, 0));
    if (contact == nullptr)
        return JabberRefused;
    (*lookups)->jids.insert(std::move(key));
    WriteTextSetting(contact, ProtocolModule, ProtocolSetting, JabberModule);
    // The export writes the JID as the database holds it, so it is stored as
    // the file's bytes, not converted as a name is.
    WriteTextSetting(contact, JabberModule, JidSetting, jid);
    WriteImportedNames(contact, nick, group[0] != '\0' && strcmp(group, ClbNoGroup) != 0 ? group : nullptr);
    return JabberCreated;
}
