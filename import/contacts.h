// Creation of imported ICQ contacts and of their contact-list groups.
#pragma once

#include "host/platform.h"

// Results of AddImportedContact.
constexpr int AddCreated = 0;        // the contact was created
constexpr int AddUinPresent = 1;     // a contact with that UIN exists; nothing changed
constexpr int AddRefused = 2;        // the host gave no new contact; nothing changed
constexpr int AddInvalidName = 3;    // a name's bytes are not valid in the file's code page; nothing changed

// Creates an ICQ contact with its UIN, protocol, nickname (unless "Unknown")
// and group (unless "General"), creating the group's missing levels. group
// and nick are the file's bytes, converted as the running import converts
// names (host/name_conversion.h); the group tests and CreateGroup take
// names as the database keeps them.
int AddImportedContact(const char* group, DWORD uin, const char* nick);

// Writes a new contact's nickname (unless it is "Unknown") and puts it in
// group, creating the group's missing levels; group null for none. Both are
// the file's bytes, converted to the database's names as AddImportedContact
// converts them.
void WriteImportedNames(HANDLE contact, const char* nick, const char* group);

// The first contact whose "ICQ"/"UIN" is uin (a contact without one counts as
// 0), in the host's order; null when there is none.
HANDLE FindContactByUin(DWORD uin);

// 1 when an entry of the host's group list has exactly the full name name.
int GroupExists(const char* name);

// Makes the group and every level above it exist, outermost level first.
void CreateGroup(const char* name);

// Makes every level above the group exist.
void CreateParentGroups(const char* name);

// While an import runs, the UIN search and the group test are answered from
// what one walk of the database found, kept current by the import's own
// writes; outside it they walk the database.
void BeginImportLookups();
void EndImportLookups();
