// The information record the host reads before it loads the plug-in.
#pragma once

#include "host/records.h"

constexpr DWORD PluginVersion = 2;           // 0.0.0.2
constexpr size_t VersionTextSize = 16;       // "255.255.255.255" and the NUL

extern PLUGININFO PluginInfo;

// The version's four bytes, most significant first, joined by dots; at most
// VersionTextSize - 1 characters, the last byte always NUL.
void FormatVersionText(DWORD version, char (&out)[VersionTextSize]);
