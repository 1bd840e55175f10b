// The seam between the win32/ layer's user-interface calls and whoever plays
// the desktop off Windows (the stand-in host's scripted desktop).
#pragma once

#include "win32/windows.h"

struct Win32Desktop {
    // Shows a message box; returns the button pressed.
    int (*messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
    // Runs the open (save = 0) or save dialog on record; returns its success report.
    BOOL (*fileDialog)(int save, OPENFILENAMEA* record);
};

// Installs the desktop; null restores the default, which prints each box to
// standard error, answers it OK and cancels every file dialog.
void SetWin32Desktop(const Win32Desktop* desktop);
