// The stored PLUGINLINK and the thin helpers through which every host call goes.
#pragma once

#include <cstddef>

#include "host/names.h"
#include "host/records.h"

extern PLUGINLINK* HostLink;

INT_PTR CallHost(const char* service, WPARAM wParam, LPARAM lParam);

// A text that the language pack turns: a function that takes one takes it
// as this type, so that the translation template finds the string literals
// handed to it (cmake/langpack-template.cmake).
using TranslatedText = const char*;

// The translation of text; owned by the host, never released.
const char* Translate(TranslatedText text);
// Marks a text that is handed to Translate elsewhere, through a name, so
// that the translation template finds it where it is written.
constexpr const char* Translatable(TranslatedText text)
{
    return text;
}

// Reads a number setting (a byte, word or double word); 0 with *out set
// when present as a number, nonzero otherwise. A text found there is
// released and counts as missing.
int ReadNumberSetting(HANDLE contact, const char* module, const char* setting, DWORD* out);

// Reads a setting; returns 0 with value filled, nonzero when it is missing.
// A text value must be released with FreeSetting.
int ReadSetting(HANDLE contact, const char* module, const char* setting, DBVARIANT* value);
void FreeSetting(DBVARIANT* value);

void WriteSetting(HANDLE contact, const char* module, const char* setting, const DBVARIANT& value);
void WriteByteSetting(HANDLE contact, const char* module, const char* setting, BYTE value);
void WriteDwordSetting(HANDLE contact, const char* module, const char* setting, DWORD value);
void WriteTextSetting(HANDLE contact, const char* module, const char* setting, const char* text);

// 1 when the version text the host gives ends in "Unicode": a Unicode core,
// which keeps the contact list's texts as UTF-8.
int HostIsUnicodeCore();

// Shows a modal box with no owner and only an OK button; texts are shown as given.
void ShowMessage(const char* text, const char* caption);

// Walks the database's contacts in the host's order: calls visit(contact)
// for each until it returns true. Returns the contact it stopped at, else null.
template <typename Visit>
HANDLE WalkContacts(Visit visit)
{
    for (HANDLE c = reinterpret_cast<HANDLE>(CallHost(SvcFindFirst, 0, 0)); c != nullptr;
         c = reinterpret_cast<HANDLE>(CallHost(SvcFindNext, reinterpret_cast<WPARAM>(c), 0)))
        if (visit(c))
            return c;
    return nullptr;
}
