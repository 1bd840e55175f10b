// A listing of the messenger's profile read straight from the file: the
// contacts and the few settings a listing shows, without the stand-in's
// table, in one pass that checks what the walk of a listing checks.
#pragma once

#include <string>
#include <vector>

#include "devhost/profile/dat_format.h"
#include "devhost/profile/profile_store.h"

namespace devhost::profile {

// Reads file's contacts into out, each with the settings a listing of the
// contacts shows (see ContactListing), as a load of the host with that
// listing's settings would hold them; unheld gets the names and groups in
// UTF-8 that codePage cannot hold, in the walk's order, as that load notes
// them. Every record it meets is checked by the format's readers as the
// walk of such a load (dat::WalkProfile) checks it: the header, the module
// list, the user, the contact chain and every settings block, the header's
// count, and that no two of them share a byte; a chain that meets a record
// again shares its bytes. That last check takes one pass where the records
// lie as the messenger's driver appends them, each contact's below the one
// before it in the chain, and a second walk that sorts them all otherwise.
// False for any fault: the load's walk then checks the profile, and says
// what is wrong. out's texts lie in file.
bool ReadDatListing(dat::View file, int codePage, ContactListing* out, std::vector<std::string>* unheld);

// Whether the contact's names and groups that the hint of an unkept code
// page looks at (CList/MyHandle and CList/Group, read in codePage as the
// host reads them) hold a letter outside ASCII.
bool ListedBeyondAscii(const ContactListing& listing, int codePage);

}  // namespace devhost::profile
