// How the plug-in opens the files of its imports and exports.
#include "host/files.h"

HANDLE OpenFileToRead(const char* path)
{
    return CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenFileToWrite(const char* path, DWORD creation)
{
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}
