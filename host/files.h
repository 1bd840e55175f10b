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

// The full path of the file that path names, where it really lives: a
// symbolic link followed where the system has links and can tell where one
// leads. Its length, *filePart at the file's name; 0 when it cannot be told,
// size or more when it does not fit out.
DWORD RealFullPath(const char* path, char* out, DWORD size, char** filePart);
