// Whether a caller's text lies where nothing can change it while the program
// runs: in the program's own image, outside its writable parts. The plug-in
// names its services, modules and settings with texts of its own image, the
// same texts call after call; a name found once at such an address is that
// name at every later call, with no need to compare its letters again.
#pragma once

#include <cstddef>

namespace devhost {

// Whether the length bytes from text all lie in a part of the program's image
// that is never written. Off Windows the plug-in is linked into the program;
// on Windows, where it may come as a DLL that is loaded and freed, the
// answer is always no.
bool InFixedImage(const char* text, size_t length);

}  // namespace devhost
