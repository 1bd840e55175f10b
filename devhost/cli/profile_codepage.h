// The profile's ANSI code page: a setting of the stand-in messenger itself
// (not of the plug-in), read at every run and changed by `quorbel codepage`.
#pragma once

#include <string>

#include "devhost/core/host.h"

namespace quorbel_cli {

// Where the profile keeps it: a double word of the null contact.
constexpr char CodePageModule[] = "Host";
constexpr char CodePageSetting[] = "CodePage";

// The code page the profile names, or devhost::DefaultCodePage when it names none, as
// every profile made before profiles had one. False, with error set, when
// the stored value is no code page that can be used.
bool ProfileCodePage(const devhost::Host& host, int* cp, std::string* error);

// `quorbel codepage`: shows the profile's code page, or with to > 0 makes it
// to. A change is refused while the profile holds texts with bytes of 0x80
// and above, which would read differently, unless force is given; their
// bytes stay as they are either way. Returns the exit status.
int RunCodePageCommand(devhost::Host& host, int to, bool force);

}  // namespace quorbel_cli
