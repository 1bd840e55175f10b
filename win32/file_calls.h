// The table through which the native layer's file calls go: each entry starts
// as the POSIX implementation, and a test may put its own in its place to make
// one call fail or fall short (and call the saved entry for the others).
#pragma once

#include "win32/windows.h"

struct FileCalls {
    HANDLE (*createFile)(LPCSTR, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE);
    BOOL (*readFile)(HANDLE, LPVOID, DWORD, LPDWORD, OVERLAPPED*);
    BOOL (*writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, OVERLAPPED*);
    BOOL (*closeHandle)(HANDLE);
    DWORD (*getFileType)(HANDLE);
    DWORD (*getFileAttributes)(LPCSTR);
    BOOL (*replaceFile)(LPCSTR, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID);
    BOOL (*moveFile)(LPCSTR, LPCSTR);
    BOOL (*deleteFile)(LPCSTR);
};

// What CreateFileA, ReadFile, ... call now.
extern FileCalls NativeFileCalls;
// The POSIX implementations, for putting back and for calling through.
extern const FileCalls PosixFileCalls;
