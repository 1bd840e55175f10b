// The one place that decides the platform: the real Windows headers for the
// product, our own win32/ layer for every other build.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#include <prsht.h>
#else
#include "win32/windows.h"
#endif
