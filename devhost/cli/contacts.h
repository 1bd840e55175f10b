// `quorbel add`, `contacts` and `groups`: the contact list as the messenger
// keeps it.
#pragma once

#include <string>
#include <vector>

#include "devhost/core/host.h"
#include "devhost/profile/profile_store.h"

namespace quorbel_cli {

// A contact for add, from its words.
struct NewContact {
    bool icq = true;
    DWORD uin = 0;
    std::string jid, nick, group;
    bool hasGroup = false;
};

// Reads PROTOCOL ID NICK [GROUP]; the texts come out as UTF-8. False, with
// error set, for words that make no contact.
bool ParseNewContact(const std::vector<std::string>& words, NewContact* c, std::string* error);

// Turns the contact's texts, UTF-8 so far, into the bytes of code page cp,
// as the messenger stores them. False, with error set, when one of them holds
// a character that the code page has not, or is too long once converted.
bool EncodeNewContact(NewContact* c, int cp, std::string* error);

// Adds the contact, and its group with every level above it; refuses one the
// profile has already. Returns the exit status.
int RunAdd(devhost::Host& host, const NewContact& c);

// Print the contacts or the groups, as a table or as JSON; return the exit
// status. The contacts are listing's where a store read them straight from
// the profile (null: the host's).
int ListContacts(devhost::Host& host, const devhost::profile::ContactListing* listing, bool json);
int ListGroups(devhost::Host& host, bool json);
// The settings each listing reads: the contacts' fields it shows, and the
// group list. What a store needs besides to read the texts (the code page a
// profile keeps among its settings) is its own to load.
bool ContactsShown(bool global, const std::string& module, const std::string& setting);
bool GroupsShown(bool global, const std::string& module, const std::string& setting);

}  // namespace quorbel_cli
