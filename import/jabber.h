// Creation of imported Jabber contacts.
#pragma once

#include <memory>

#include "host/platform.h"

// Results of AddJabberContact, as those of AddImportedContact.
constexpr int JabberCreated = 0;     // the contact was created
constexpr int JabberPresent = 1;     // a contact with that JID exists; nothing changed
constexpr int JabberRefused = 2;     // the host gave no new contact; nothing changed
constexpr int JabberInvalidName = 3; // a name is not valid in the file's code page; nothing changed

// The JIDs of the database, for the length of one import: made by the first
// search, kept current by the import's own contacts.
struct JabberLookups;
struct JabberLookupsEnd {
    void operator()(JabberLookups* lookups) const;
};
using JabberLookupsHolder = std::unique_ptr<JabberLookups, JabberLookupsEnd>;

// Creates a contact of the Jabber protocol with its JID (as the file holds
// it), nickname (unless "Unknown") and group (unless "General" or empty),
// creating the group's missing levels, unless a contact of that JID,
// compared without regard to ASCII letter case, is there already. group and
// nick are converted as the running import converts names.
int AddJabberContact(JabberLookupsHolder* lookups, const char* group, const char* jid, const char* nick);
