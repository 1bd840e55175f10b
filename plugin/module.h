// State the plug-in keeps while it is loaded.
#pragma once

#include "host/platform.h"

// The DLL's module instance, set by DllMain; the module of the options dialog.
extern HINSTANCE ModuleInstance;
