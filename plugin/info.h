// The information record the host reads before it loads the plug-in.
#pragma once

#include "host/records.h"
#include "plugin/version.h"

// The four parts, most significant first, one byte each.
constexpr DWORD PluginVersion = (DWORD{QUORBEL_VERSION_MAJOR} << 24) | (DWORD{QUORBEL_VERSION_MINOR} << 16) |
                                (DWORD{QUORBEL_VERSION_PATCH} << 8) | DWORD{QUORBEL_VERSION_TWEAK};
constexpr size_t VersionTextSize = 16;       // "255.255.255.255" and the NUL

extern PLUGININFO PluginInfo;

// The version's four bytes, most significant first, joined by dots; at most
// VersionTextSize - 1 characters, the last byte always NUL.
void FormatVersionText(DWORD version, char (&out)[VersionTextSize]);
