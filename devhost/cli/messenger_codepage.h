// The code page quorbel reads a messenger's profile in, when --codepage does
// not say: kept in quorbel's own configuration, keyed by the profile's path,
// since the profile names none and nothing of quorbel's goes into it.
#pragma once

#include <string>

namespace quorbel_cli {

// The file that keeps them: $XDG_CONFIG_HOME/quorbel/messenger-codepages,
// else ~/.config/quorbel/messenger-codepages; empty when neither is known.
std::string MessengerCodePagesPath();

// The code page kept for the profile at path, or DefaultCodePage.
int MessengerProfileCodePage(const std::string& path);

// `quorbel codepage` on a messenger's profile: shows the code page it is
// read in (shown, the run's), or with to > 0 keeps to for it. Returns the
// exit status.
int RunMessengerCodePageCommand(const std::string& path, int shown, int to);

}  // namespace quorbel_cli
