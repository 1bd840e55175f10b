// The extended attributes of a file (the user's own, user.*, and the access
// list the system keeps in system.posix_acl_access), carried over to the
// file that replaces it, so that whoever could open the old one can open the
// new one, and nobody else.
#pragma once

#include <string>

namespace devhost::profile {

// Gives the file at to every extended attribute of the file at from; false,
// with why set for people, when one cannot be read or set.
bool CopyExtendedAttributes(int from, int to, std::string* why);

}  // namespace devhost::profile
