// The host's records and its PLUGINLINK table, laid out as the 32-bit host
// hands them over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/platform.h"

// A service or hook handler: takes (wParam, lParam), returns an integer.
typedef INT_PTR (*HostHandler)(WPARAM wParam, LPARAM lParam);

// The host's function table. Only entries 4, 6, 7, 10 and 11 are used; the
// others exist at their positions so that the used ones sit where the host
// puts them.
struct PLUGINLINK {
    void (*unused1)();                                           // 1
    void (*unused2)();                                           // 2
    void (*unused3)();                                           // 3
    HANDLE (*HookEvent)(const char* event, HostHandler handler); // 4
    void (*unused5)();                                           // 5
    int (*UnhookEvent)(HANDLE hook);                             // 6
    HANDLE (*CreateServiceFunction)(const char* service, HostHandler handler); // 7
    void (*unused8)();                                           // 8
    void (*unused9)();                                           // 9
    INT_PTR (*CallService)(const char* service, WPARAM wParam, LPARAM lParam); // 10
    int (*ServiceExists)(const char* service);                   // 11
};

// Type byte of a DBVARIANT.
constexpr BYTE DbvtDeleted = 0;  // no value
constexpr BYTE DbvtByte = 1;
constexpr BYTE DbvtWord = 2;
constexpr BYTE DbvtDword = 4;
constexpr BYTE DbvtWchar = 252;  // a text of 16-bit characters; stored by the database as UTF-8
constexpr BYTE DbvtUtf8 = 253;   // a UTF-8 text
constexpr BYTE DbvtText = 255;   // a text in the system's ANSI code page

// A setting value; a text value belongs to the host until "DB/Contact/FreeVariant".
struct DBVARIANT {
    BYTE type;                   // one of the Dbvt* values
    union {
        BYTE byteValue;
        WORD wordValue;
        DWORD dwordValue;
        struct {
            char* text;          // NUL-terminated, owned by the host (of type DbvtWchar: WCHARs)
            WORD textLength;     // characters, without the NUL
        };
    };
};

struct DBCONTACTGETSETTING {
    const char* module;
    const char* setting;
    DBVARIANT* value;            // filled by the host
};

struct DBCONTACTWRITESETTING {
    const char* module;
    const char* setting;
    DBVARIANT value;             // by value; a text is copied by the host
};

// The information record the host reads before loading the plug-in.
struct PLUGININFO {
    int size;                    // 40
    const char* shortName;
    DWORD version;               // four bytes, most significant first: a.b.c.d
    const char* description;
    const char* author;
    const char* authorEmail;
    const char* copyright;
    const char* homepage;
    BYTE isTransient;            // then three padding bytes
    int replacesDefaultModule;
};

// One main-menu item for "CList/AddMainMenuItem".
struct CLISTMENUITEM {
    int size;                    // 40
    char* text;
    DWORD flags;
    int position;
    HICON icon;
    const char* service;
    char* popupName;
    int popupPosition;
    DWORD hotKey;
    char* owningProtocol;
};

// The options page record for "Opt/AddPage".
struct OPTIONSDIALOGPAGE {
    int size;                    // 60
    int position;
    const char* title;
    DLGPROC dialogProc;
    const char* templateName;    // an integer resource id
    HINSTANCE instance;
    HICON icon;
    const char* group;
    int groupPosition;
    HICON groupIcon;
    DWORD flags;
    int bottomSimpleControlId;
    int rightSimpleControlId;
    UINT* expertOnlyControls;
    int expertOnlyControlCount;
};

// Argument of "LangPack/TranslateDialog".
struct LANGPACKTRANSLATEDIALOG {
    int size;                    // 16
    DWORD flags;
    HWND dialog;
    const int* ignoreControls;   // null: translate every control
};

// The record for "Update/Register".
struct UPDATERRECORD {
    int size;                    // 52
    const char* componentName;
    const char* versionUrl;
    const char* versionPrefix;
    int versionPrefixLength;
    const char* downloadUrl;
    const char* betaVersionUrl;
    const char* betaVersionPrefix;
    int betaVersionPrefixLength;
    const char* betaDownloadUrl;
    const char* currentVersion;
    int currentVersionLength;
    const char* betaChangelogUrl;
};

#ifdef _WIN32
// The 32-bit host lays these out exactly so.
static_assert(sizeof(void*) == 4, "the product is a 32-bit DLL");
static_assert(sizeof(DBVARIANT) == 12, "DBVARIANT");
static_assert(offsetof(DBVARIANT, dwordValue) == 4, "DBVARIANT union aligned to 4");
static_assert(sizeof(DBCONTACTGETSETTING) == 12, "DBCONTACTGETSETTING");
static_assert(sizeof(DBCONTACTWRITESETTING) == 20, "DBCONTACTWRITESETTING");
static_assert(sizeof(PLUGININFO) == 40, "PLUGININFO");
static_assert(offsetof(PLUGININFO, replacesDefaultModule) == 36, "PLUGININFO flag padding");
static_assert(sizeof(CLISTMENUITEM) == 40, "CLISTMENUITEM");
static_assert(sizeof(OPTIONSDIALOGPAGE) == 60, "OPTIONSDIALOGPAGE");
static_assert(sizeof(LANGPACKTRANSLATEDIALOG) == 16, "LANGPACKTRANSLATEDIALOG");
static_assert(sizeof(UPDATERRECORD) == 52, "UPDATERRECORD");
static_assert(offsetof(PLUGINLINK, HookEvent) == 3 * 4, "entry 4");
static_assert(offsetof(PLUGINLINK, UnhookEvent) == 5 * 4, "entry 6");
static_assert(offsetof(PLUGINLINK, CreateServiceFunction) == 6 * 4, "entry 7");
static_assert(offsetof(PLUGINLINK, CallService) == 9 * 4, "entry 10");
static_assert(offsetof(PLUGINLINK, ServiceExists) == 10 * 4, "entry 11");
static_assert(offsetof(OPENFILENAMEA, pvReserved) == 76, "OPENFILENAME without the later fields");
#endif
