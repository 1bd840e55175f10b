// The conversion of one run's names.
#include "host/name_conversion.h"

#include <cstring>
#include <vector>

#include "host/format.h"
#include "host/link.h"
#include "host/names.h"
#include "host/sizes.h"

namespace {

struct NameConversion {
    UINT fileCodePage = 0;       // 0: the names pass as bytes
    bool unicodeCore = false;
    int lostNames = 0;
};
NameConversion Run;

constexpr char UnicodeMark[] = "Unicode";
constexpr size_t VersionTextSize = 256;

// text of code page codePage (bytes long) in UTF-16; empty for an empty text.
std::vector<WCHAR> ToWide(UINT codePage, const char* text, size_t bytes)
{
    std::vector<WCHAR> wide;
    if (bytes == 0)
        return wide;
    int chars = MultiByteToWideChar(codePage, 0, text, static_cast<int>(bytes), nullptr, 0);
    if (chars <= 0)
        return wide;
    wide.resize(static_cast<size_t>(chars));
    MultiByteToWideChar(codePage, 0, text, static_cast<int>(bytes), wide.data(), chars);
    return wide;
}

// UTF-16 into codePage, with no look-alike letters: *lost tells whether a
// character had no place there and became "?".
std::string FromWide(UINT codePage, const std::vector<WCHAR>& wide, bool* lost)
{
    *lost = false;
    std::string out;
    if (wide.empty())
        return out;
    const int chars = static_cast<int>(wide.size());
    // UTF-8 holds every character and takes neither flag nor default.
    const bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    int bytes = WideCharToMultiByte(codePage, flags, wide.data(), chars, nullptr, 0, nullptr, used);
    if (bytes <= 0)
        return out;
    out.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(codePage, flags, wide.data(), chars, &out[0], bytes, nullptr, used);
    *lost = usedDefault != FALSE;
    return out;
}

UINT DatabaseCodePage()
{
    return Run.unicodeCore ? CP_UTF8 : CP_ACP;
}

}  // namespace

int HostIsUnicodeCore()
{
    char version[VersionTextSize] = "";
    if (CallHost(SvcGetVersionText, sizeof version, reinterpret_cast<LPARAM>(version)) != 0)
        return 0;
    version[sizeof version - 1] = '\0';
    size_t length = strlen(version), mark = sizeof UnicodeMark - 1;
    return length >= mark && strcmp(version + length - mark, UnicodeMark) == 0 ? 1 : 0;
}

void BeginNameConversion(UINT fileCodePage)
{
    Run = NameConversion{};
    if (fileCodePage == 0 || !IsValidCodePage(fileCodePage))
        return;
    Run.fileCodePage = fileCodePage;
    Run.unicodeCore = HostIsUnicodeCore() != 0;
}

void EndNameConversion()
{
    Run = NameConversion{};
}

bool ConvertingNames()
{
    return Run.fileCodePage != 0;
}

BYTE DatabaseNameType()
{
    return ConvertingNames() && Run.unicodeCore ? DbvtUtf8 : DbvtText;
}

int NamesThatLostCharacters()
{
    return Run.lostNames;
}

void CountLostName()
{
    ++Run.lostNames;
}

std::string FileNameToDatabase(const char* name)
{
    if (!ConvertingNames())
        return name;
    bool lost = false;
    std::string out = FromWide(DatabaseCodePage(), ToWide(Run.fileCodePage, name, strlen(name)), &lost);
    if (lost)
        CountLostName();
    return out;
}

bool DatabaseNameOf(const DBVARIANT& value, std::string* out)
{
    if (value.text == nullptr)
        return false;
    bool lost = false;
    switch (value.type) {
    case DbvtText:
        *out = DatabaseNameType() == DbvtUtf8 ? FromWide(CP_UTF8, ToWide(CP_ACP, value.text, strlen(value.text)), &lost)
                                              : std::string(value.text);
        return true;
    case DbvtUtf8:
        *out = DatabaseNameType() == DbvtUtf8 ? std::string(value.text)
                                              : FromWide(CP_ACP, ToWide(CP_UTF8, value.text, strlen(value.text)), &lost);
        return true;
    case DbvtWchar: {
        const WCHAR* wide = reinterpret_cast<const WCHAR*>(value.text);
        size_t chars = 0;
        while (wide[chars] != 0)
            ++chars;
        *out = FromWide(DatabaseCodePage(), std::vector<WCHAR>(wide, wide + chars), &lost);
        return true;
    }
    default:
        return false;
    }
}

std::string DatabaseNameToFile(const std::string& name, bool* lost)
{
    *lost = false;
    if (!ConvertingNames())
        return name;
    return FromWide(Run.fileCodePage, ToWide(DatabaseCodePage(), name.data(), name.size()), lost);
}

bool ReadNameSetting(HANDLE contact, const char* module, const char* setting, std::string* out)
{
    DBVARIANT value = {};
    value.type = DatabaseNameType();
    if (ReadSetting(contact, module, setting, &value) != 0)
        return false;
    bool text = DatabaseNameOf(value, out);
    FreeSetting(&value);
    return text;
}

void WriteNameSetting(HANDLE contact, const char* module, const char* setting, const std::string& name)
{
    DBVARIANT v = {};
    v.type = DatabaseNameType();
    v.text = const_cast<char*>(name.c_str());
    WriteSetting(contact, module, setting, v);
}

UINT LossCodePage(bool exporting)
{
    return exporting ? Run.fileCodePage : GetACP();
}

void ShowLostNames(bool exporting)
{
    if (Run.lostNames == 0)
        return;
    char notice[LostNamesNoticeSize];
    FormatBounded(notice, sizeof notice,
                  TranslateFormat(Run.lostNames == 1 ? "%d name lost characters that code page %d lacks: each was written as ?"
                                                     : "%d names lost characters that code page %d lacks: each was written as ?"),
                  Run.lostNames, static_cast<int>(LossCodePage(exporting)));
    ShowMessage(notice, Translate("Warning"));
}
