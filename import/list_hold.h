// The contact list held still while a big import adds its contacts.
//
// The messenger's contact list looks each changed contact up in its whole
// tree, once for each setting the import writes, so that an import into a
// list that grows with it takes time by the square of its size (200,000
// lines: half an hour). Offline contacts that the list hides are not in the
// tree, and every imported contact is offline: while the list hides them,
// its work per contact stays the same however many came before, and showing
// them again at the end builds the tree once.
#pragma once

#include "host/platform.h"

// A file of at least this many bytes is imported with the list held (about
// 8,000 lines); a smaller one costs the list little, and keeps it as it is.
constexpr DWORD ListHoldFileSize = 256 * 1024;

struct ListHold {
    bool hidOffline;             // this import had the list hide offline contacts
};

// Holds the list for an import of a file of fileSize bytes: has it hide
// offline contacts, unless it already does or the file is small.
void HoldContactList(ListHold* hold, DWORD fileSize);

// Shows the offline contacts again when HoldContactList hid them; then the
// list is rebuilt from the database.
void ReleaseContactList(ListHold* hold);

// Shows the offline contacts again where a big import hid them and did not
// come to its end (the messenger ended in the middle of it); run at start.
void ShowListLeftHeld();
