// The stored PLUGINLINK and the thin helpers through which every host call goes.
#pragma once

#include <cstddef>

#include "host/records.h"

extern PLUGINLINK* HostLink;

INT_PTR CallHost(const char* service, WPARAM wParam, LPARAM lParam);

// The translation of text; owned by the host, never released.
const char* Translate(const char* text);

// Reads a setting; returns 0 with value filled, nonzero when it is missing.
// A text value must be released with FreeSetting.
int ReadSetting(HANDLE contact, const char* module, const char* setting, DBVARIANT* value);
void FreeSetting(DBVARIANT* value);

void WriteSetting(HANDLE contact, const char* module, const char* setting, const DBVARIANT& value);
void WriteByteSetting(HANDLE contact, const char* module, const char* setting, BYTE value);
void WriteDwordSetting(HANDLE contact, const char* module, const char* setting, DWORD value);
void WriteTextSetting(HANDLE contact, const char* module, const char* setting, const char* text);

// Shows a modal box with no owner and only an OK button; texts are shown as given.
void ShowMessage(const char* text, const char* caption);
