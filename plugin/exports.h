// The DLL's entry function and the three functions the host calls by name.
#pragma once

#include "host/records.h"

extern "C" {
// Returns the information record; the host's version is not read.
PLUGININFO* MirandaPluginInfo(DWORD hostVersion);
// Registers with the host and runs the start-up import and export; returns 0.
int Load(PLUGINLINK* link);
// Removes the two hooks; returns 0.
int Unload(void);
}

// Keeps the module instance, whatever the reason; returns 1.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
