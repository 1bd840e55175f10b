// How the plug-in opens the files of its imports and exports.
#pragma once

#include "host/platform.h"

// Opens an existing file for an import to read, sharing it with nobody while
// it is read; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenFileToRead(const char* path);

// Opens a file for an export to write, creation saying how (CREATE_ALWAYS,
// CREATE_NEW, OPEN_EXISTING); others may read it meanwhile.
// INVALID_HANDLE_VALUE when it cannot be opened or created.
HANDLE OpenFileToWrite(const char* path, DWORD creation);
