// Thin helpers over the host's PLUGINLINK table.
#include "host/link.h"

#include <cstring>

#include "host/names.h"

// Wraps the host's single service entry so that callers deal in settings, numbers and texts
// instead of WPARAM and LPARAM. Setting reads and writes build a request on the stack and pass its
// address through CallHost, so the request lives only as long as that call. HostLink must point to
// the host's table before any helper runs, except ShowMessage, which calls the system directly.
PLUGINLINK* HostLink = nullptr;

INT_PTR CallHost(const char* service, WPARAM wParam, LPARAM lParam)
{
    return HostLink->CallService(service, wParam, lParam);
}

const char* Translate(TranslatedText text)
{
    return reinterpret_cast<const char*>(
        CallHost(SvcTranslateString, 0, reinterpret_cast<LPARAM>(text)));
}

int ReadSetting(HANDLE contact, const char* module, const char* setting, DBVARIANT* value)
{
    DBCONTACTGETSETTING request = {module, setting, value};
    return static_cast<int>(CallHost(SvcGetSetting, reinterpret_cast<WPARAM>(contact),
                                     reinterpret_cast<LPARAM>(&request)));
}

// On a nonzero return *out keeps its earlier value, so a caller may set a default there first.
int ReadNumberSetting(HANDLE contact, const char* module, const char* setting, DWORD* out)
{
    DBVARIANT value = {};
    if (ReadSetting(contact, module, setting, &value) != 0)
        return 1;
    switch (value.type) {
    case DbvtByte: *out = value.byteValue; return 0;
    case DbvtWord: *out = value.wordValue; return 0;
    case DbvtDword: *out = value.dwordValue; return 0;
    case DbvtText: FreeSetting(&value); return 1;
    default: return 1;
    }
}

void FreeSetting(DBVARIANT* value)
{
    CallHost(SvcFreeVariant, 0, reinterpret_cast<LPARAM>(value));
}

void WriteSetting(HANDLE contact, const char* module, const char* setting, const DBVARIANT& value)
{
    // The request copies the variant but not its text, so the caller's text must stay valid until
    // the call returns.
    DBCONTACTWRITESETTING request = {module, setting, value};
    CallHost(SvcWriteSetting, reinterpret_cast<WPARAM>(contact), reinterpret_cast<LPARAM>(&request));
}

void WriteByteSetting(HANDLE contact, const char* module, const char* setting, BYTE value)
{
    DBVARIANT v = {};
    v.type = DbvtByte;
    v.byteValue = value;
    WriteSetting(contact, module, setting, v);
}

void WriteDwordSetting(HANDLE contact, const char* module, const char* setting, DWORD value)
{
    DBVARIANT v = {};
    v.type = DbvtDword;
    v.dwordValue = value;
    WriteSetting(contact, module, setting, v);
}

void WriteTextSetting(HANDLE contact, const char* module, const char* setting, const char* text)
{
    DBVARIANT v = {};
    v.type = DbvtText;
    v.text = const_cast<char*>(text);
    WriteSetting(contact, module, setting, v);
}

int HostIsUnicodeCore()
{
    constexpr char mark[] = "Unicode";
    constexpr size_t markLength = sizeof mark - 1;
    char version[256];
    version[0] = '\0';
    if (CallHost(SvcGetVersionText, sizeof version, reinterpret_cast<LPARAM>(version)) != 0)
        return 0;
    // Keeps strlen inside the buffer even when the host fills all 256 bytes.
    version[sizeof version - 1] = '\0';
    size_t length = strlen(version);
    // For "1.0 Unicode", 11 characters long, the last 7 are compared, from offset 4. The length
    // test comes first, since a shorter text would put that start before the buffer.
    return length >= markLength && memcmp(version + length - markLength, mark, markLength) == 0 ? 1 : 0;
}

void ShowMessage(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}
