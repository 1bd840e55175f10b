// The one place that decides the platform: the real Windows headers for the
// product, our own win32/ layer for every other build.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#include <prsht.h>
// The messenger only loads the DLL and hears no report of its runs, so the
// DLL makes none (host/run_report.h).
#define QUORBEL_RUN_REPORTS 0
#else
#include "win32/windows.h"
// A host here links the plug-in in, and may hear what its runs came to.
#define QUORBEL_RUN_REPORTS 1
#endif
