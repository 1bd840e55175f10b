// The Windows calls and types the plug-in uses, for builds off Windows.
// Files go to POSIX; boxes, file dialogs and dialog controls go to the
// scriptable desktop of win32/desktop.h.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Gives Win32 source code the names, constant values and signatures it expects, so the same calls
// compile with another toolchain. Fixed-width typedefs keep the Windows sizes, and the
// calling-convention macros expand to nothing. File calls report failure through their result,
// with the reason in GetLastError. Dialog traffic packs ids, codes and pointers into WPARAM and
// LPARAM, which the macros here build and split again.
typedef uint8_t BYTE;
typedef uint16_t WORD;
// Stays at 32 bits because unsigned long, its type on Windows, has 64 bits on most 64-bit Unix
// systems; masks and wraparound depend on the width.
typedef uint32_t DWORD;
typedef int BOOL;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
// A UTF-16 unit, as on Windows. wchar_t is usually 32 bits elsewhere, so L"" literals do not fit
// this type; u"" literals do.
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef void* HANDLE;
// A pointer to its own incomplete struct, so the compiler rejects an HINSTANCE where an HWND is
// due. HANDLE is a plain void* and gets no such check.
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HICON__* HICON;

#define WINAPI
#define CALLBACK
#define APIENTRY

#define TRUE 1
#define FALSE 0

// All bits set, not null: a null test does not catch a failed CreateFileA.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
// Compare with this before testing attribute bits: with every bit set, it also matches
// FILE_ATTRIBUTE_DIRECTORY.
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_TYPE_UNKNOWN 0u
#define FILE_TYPE_DISK 1u
#define FILE_TYPE_CHAR 2u
#define FILE_TYPE_PIPE 3u
#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_WRITE_PROTECT 19u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_DISK_FULL 112u
#define ERROR_FILE_TOO_LARGE 223u
#define ERROR_DIRECTORY 267u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_CANT_RESOLVE_FILENAME 1921u
#define ERROR_GEN_FAILURE 31u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u

#define MB_OK 0x00000000u

#define CP_ACP 0u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#define IDOK 1
#define IDCANCEL 2

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

#define WM_NOTIFY 0x004E
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define WM_APP 0x8000
#define PSM_CHANGED (WM_USER + 104)
// The PSN codes are negative but arrive in NMHDR's unsigned code, where -200 reads as 0xFFFFFF38.
// Cast one side to the other's type when comparing.
#define PSN_SETACTIVE (-200)
#define PSN_APPLY (-202)
#define PSN_RESET (-203)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define BN_CLICKED 0
// Negative, so keep a combo box result signed and check it before using it as an index or a
// length.
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CBN_SELCHANGE 1
#define BST_UNCHECKED 0u
#define BST_CHECKED 1u

// For WM_COMMAND the low word of wParam is the control id and the high word the notification:
// 0x03000065 splits into id 101 and 0x0300, EN_CHANGE.
#define LOWORD(l) (static_cast<WORD>(static_cast<UINT_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<UINT_PTR>(l) >> 16) & 0xffff))
// The high word is widened to DWORD before the shift; a WORD would promote to signed int, and
// 0x8000 shifted by 16 would not fit. The casts to WORD also drop upper bits, so an id of -1 is
// packed as 0xFFFF.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>((static_cast<WORD>(l)) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16))))
// Carries a 16-bit number in a pointer's type. The result points at no string and must not be
// dereferenced.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<WORD>(i))))

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The header of a WM_NOTIFY message, reached by casting lParam to a pointer.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// Left incomplete: the calls below can name pointers to these types, but code using this header
// can't create an object of either, so it passes null.
struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;            // the fields from here on came after version 4.0
    DWORD dwReserved;
    DWORD FlagsEx;
};
// The record's size without the later fields, for lStructSize: 136 bytes with 64-bit pointers and
// usual alignment, 76 with 32-bit ones. Moving or inserting a field ahead of pvReserved changes
// it.
#define OPENFILENAME_SIZE_VERSION_400A (offsetof(OPENFILENAMEA, pvReserved))

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD creation, DWORD attributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* overlapped);
#define INVALID_FILE_SIZE 0xFFFFFFFFu
// Also a possible low half of a valid position. When the high half is in use, call SetLastError(0)
// first and let GetLastError tell the two apart.
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
DWORD GetFileSize(HANDLE file, LPDWORD high);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
BOOL CloseHandle(HANDLE object);
DWORD GetFileType(HANDLE file);
DWORD GetFileAttributesA(LPCSTR path);
// The file to be overwritten comes first and its new content second, the reverse of MoveFileA's
// source-then-target order.
BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude, LPVOID reserved);
BOOL MoveFileA(LPCSTR existing, LPCSTR newName);
BOOL DeleteFileA(LPCSTR path);
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
DWORD GetLastError();
void SetLastError(DWORD error);
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buffer, DWORD size, va_list* args);

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL GetOpenFileNameA(OPENFILENAMEA* record);
BOOL GetSaveFileNameA(OPENFILENAMEA* record);

int lstrcmpiA(LPCSTR a, LPCSTR b);
// Code pages (win32/codepages.cpp): what the system's code page is, CP_ACP,
// is the one the stand-in host names (win32_SetAnsiCodePage), 1252 until then.
UINT GetACP();
void win32_SetAnsiCodePage(UINT codePage);
BOOL IsValidCodePage(UINT codePage);
// Input is counted in bytes and output in WCHARs, and the two differ for multibyte text: the two
// UTF-8 bytes of é become one unit.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int outChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int chars, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL* usedDefault);
// Takes no buffer size, so the caller must provide room for the longest result.
int wvsprintfA(LPSTR out, LPCSTR format, va_list args);

// The plug-in's own windows, the thread's message queue, the cursor and the
// clock (win32/top_windows.cpp): the progress window of a long import.
typedef struct HCURSOR__* HCURSOR;
typedef struct HMENU__* HMENU;
typedef void* HGDIOBJ;
struct POINT {
    LONG x, y;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
#define WM_SETFONT 0x0030
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TOOLWINDOW 0x00000080u
#define SS_CENTER 0x00000001u
#define SW_SHOWNOACTIVATE 4
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define DEFAULT_GUI_FONT 17
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_QS_POSTMESSAGE 0x00980000u
#define WM_PAINT 0x000F
#define WM_TIMER 0x0113
// The FIRST and LAST pairs are inclusive bounds for PeekMessageA's filter; passing 0 for both
// bounds filters nothing out.
#define WM_KEYFIRST 0x0100
#define WM_KEYLAST 0x0109
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSELAST 0x020E
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCMBUTTONDBLCLK 0x00A9
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
BOOL ShowWindow(HWND window, int how);
BOOL UpdateWindow(HWND window);
BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove);
LRESULT DispatchMessageA(const MSG* message);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
int GetSystemMetrics(int index);
HGDIOBJ GetStockObject(int object);
// Milliseconds in 32 bits, wrapping after about 49.7 days. Subtract readings as DWORDs instead of
// comparing them: 0x00000010 - 0xFFFFFFF0 still gives 32.
DWORD GetTickCount();

// The size counts the terminating null, so a buffer of 16 holds at most 15 characters of text.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
HWND GetParent(HWND window);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
