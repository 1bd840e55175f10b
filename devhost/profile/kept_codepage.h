// The code page quorbel reads a messenger's profile in, when the run names
// none: kept in quorbel's own configuration, keyed by the profile's path,
// since the profile names none and nothing of quorbel's goes into it.
#pragma once

#include <string>

#include "devhost/core/host.h"

namespace devhost::profile {

// The file that keeps them: $XDG_CONFIG_HOME/quorbel/messenger-codepages,
// else ~/.config/quorbel/messenger-codepages; empty when neither is known.
std::string KeptCodePagesPath();

// The code page kept for the profile at path, or devhost::DefaultCodePage.
int KeptCodePage(const std::string& path);

// Whether a code page was ever kept for the profile at path.
bool CodePageKept(const std::string& path);

// Keeps cp for the profile at path; false, with error set, when it cannot.
bool KeepCodePage(const std::string& path, int cp, std::string* error);

// How to keep the profile's code page, when none was ever kept for it and
// the names or groups host holds have letters outside ASCII (or, unheld,
// texts the code page they were read in cannot hold); empty otherwise.
std::string KeepCodePageHint(const Host& host, const std::string& path, bool unheld);
// The same for names and groups that beyondAscii says hold such letters
// (or such texts).
std::string KeepCodePageHint(const std::string& path, bool beyondAscii);

}  // namespace devhost::profile
