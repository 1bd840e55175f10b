// The code page of a profile that keeps it among its own settings: a
// setting of the stand-in messenger itself (not of the plug-in), read at
// every run. The quorbel profile and one that lives in memory keep it so.
#pragma once

#include <string>

#include "devhost/core/host.h"
#include "devhost/profile/profile_store.h"

namespace devhost::profile {

// Where the profile keeps it: a double word of the null contact.
constexpr char CodePageModule[] = "Host";
constexpr char CodePageSetting[] = "CodePage";

// The code page host's profile names, or devhost::DefaultCodePage when it
// names none, as every profile made before profiles had one. False, with
// error set, when the stored value is no code page that can be used.
bool SettingCodePage(const Host& host, int* cp, std::string* error);

// Makes to the code page that host's profile names. Refused while it holds
// texts with bytes of 0x80 and above, which would read differently, unless
// force is given; their bytes stay as they are either way. fileNames tells
// the texts that are the file system's names, which are not counted.
CodePageChange ChangeSettingCodePage(Host& host, int to, bool force, SettingFilter fileNames);

}  // namespace devhost::profile
