// The plug-in's page in the host's options dialog.
#pragma once

#include "host/records.h"
#include "plugin/controls.h"
#include "settings/settings.h"

// The page's control of each of the settings, by the rows of OptionSettings:
// its edit field or check box.
inline constexpr int OptionControls[OptionCount] = {
    IDC_CLBPATH, IDC_EXPORTPATH, IDC_STARTUPIMPORT, IDC_STARTUPEXPORT, IDC_IMPORTMENU, IDC_EXPORTMENU,
    IDC_ICQSTYLEBR, IDC_FORMATGSICQ, IDC_INCHIDDEN,
};

// Hook of "Opt/Initialise": fills the page record anew and adds the page with
// the event's wParam; returns 0. The record has static storage, so that it
// stays valid after "Opt/AddPage" returns.
INT_PTR OnOptionsInitialise(WPARAM wParam, LPARAM lParam);

// The page's dialog procedure: fills the page from the settings when it
// opens, runs the four buttons, tells the host of every command, and writes
// the nine settings on apply, and the files' code page when it was changed. Returns 1 for WM_INITDIALOG and PSN_APPLY,
// 0 for everything else.
INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
