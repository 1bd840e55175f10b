// How the plug-in opens the files of its imports and exports.
#include "host/files.h"

#include <cstdio>
#include <cstring>

HANDLE OpenFileToRead(const char* path)
{
    return CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenFileToWrite(const char* path, DWORD creation)
{
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

namespace {

constexpr DWORD FinalPathSize = 1024;

#ifdef _WIN32
typedef DWORD(WINAPI* FinalPathCall)(HANDLE, LPSTR, DWORD, DWORD);

// Where an existing file really lives, as Windows Vista and later (and Wine,
// over a Unix file system) tell it; looked up at run time, since Windows XP,
// which has no links, lacks the call. "\\?\C:\x" comes back as "C:\x" and
// "\\?\UNC\server\x" as "\\server\x". false when it cannot be told.
bool FinalPath(const char* path, char* out, DWORD size)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FinalPathCall call = kernel == nullptr ? nullptr
                       : reinterpret_cast<FinalPathCall>(reinterpret_cast<void*>(
                             GetProcAddress(kernel, "GetFinalPathNameByHandleA")));
    if (call == nullptr)
        return false;
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char final[FinalPathSize];
    DWORD n = call(file, final, sizeof final, 0);
    CloseHandle(file);
    if (n == 0 || n >= sizeof final)
        return false;
    int length = strncmp(final, "\\\\?\\UNC\\", 8) == 0 ? snprintf(out, size, "\\\\%s", final + 8)
               : strncmp(final, "\\\\?\\", 4) == 0      ? snprintf(out, size, "%s", final + 4)
                                                        : snprintf(out, size, "%s", final);
    return length > 0 && static_cast<DWORD>(length) < size;
}
#else
// Off Windows GetFullPathNameA follows the links itself.
bool FinalPath(const char*, char*, DWORD)
{
    return false;
}
#endif

}  // namespace

DWORD RealFullPath(const char* path, char* out, DWORD size, char** filePart)
{
    char final[FinalPathSize];
    return GetFullPathNameA(FinalPath(path, final, sizeof final) ? final : path, size, out, filePart);
}
