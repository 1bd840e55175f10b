// The code page quorbel reads a messenger's profile in, when --codepage does
// not say: kept in quorbel's own configuration, keyed by the profile's path,
// since the profile names none and nothing of quorbel's goes into it.
#pragma once

#include <string>

#include "devhost/core/host.h"

namespace quorbel_cli {

// The file that keeps them: $XDG_CONFIG_HOME/quorbel/messenger-codepages,
// else ~/.config/quorbel/messenger-codepages; empty when neither is known.
std::string MessengerCodePagesPath();

// The code page kept for the profile at path, or devhost::DefaultCodePage.
int MessengerProfileCodePage(const std::string& path);

// Whether a code page was ever kept for the profile at path.
bool MessengerCodePageKept(const std::string& path);

// Keeps cp for the profile at path; false, with error set, when it cannot.
bool KeepMessengerCodePage(const std::string& path, int cp, std::string* error);

// Says once how to keep the profile's code page, when none was ever kept for
// it and its names or groups hold letters outside ASCII (or, unheld, texts
// the code page read in cannot hold).
void HintAtMessengerCodePage(devhost::Host& host, const std::string& path, bool unheld);

// `quorbel codepage` on a messenger's profile: shows the code page it is
// read in (shown, the run's), or with to > 0 keeps to for it. Returns the
// exit status.
int RunMessengerCodePageCommand(const std::string& path, int shown, int to);

}  // namespace quorbel_cli
