// The conversion of one run's names.
#include "host/name_conversion.h"

#include <cstdio>
#include <cstring>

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


// A name on its way: its 16-bit characters.
struct WideName {
    WCHAR text[NameWideChars];
    int length;
};

// At most NameWideChars bytes of text, not ending inside a UTF-8 character.
int CutLength(UINT codePage, const char* text)
{
    size_t length = strnlen(text, NameWideChars);
    if (length == NameWideChars && codePage == CP_UTF8)
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    return static_cast<int>(length);
}

// text of codePage in UTF-16, cut as CutLength cuts it.
void ToWide(UINT codePage, const char* text, WideName* out)
{
    int bytes = CutLength(codePage, text);
    out->length = bytes == 0 ? 0 : MultiByteToWideChar(codePage, 0, text, bytes, out->text, NameWideChars);
}

// UTF-16 into codePage, with no look-alike letters, into out (cut to fit,
// never past it): *lost tells whether a character had no place there and
// became "?".
void FromWide(UINT codePage, const WideName& wide, char* out, size_t outSize, bool* lost)
{
    *lost = false;
    out[0] = '\0';
    if (wide.length <= 0)
        return;
    // UTF-8 holds every character and takes neither flag nor default.
    const bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    char converted[NameBufferSize];
    int bytes = WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.text, wide.length, converted,
                                    static_cast<int>(sizeof converted - 1), nullptr, utf8 ? nullptr : &usedDefault);
    converted[bytes > 0 ? bytes : 0] = '\0';
    snprintf(out, outSize, "%s", converted);
    *lost = usedDefault != FALSE;
}

UINT DatabaseCodePage()
{
    return Run.unicodeCore ? CP_UTF8 : CP_ACP;
}

// text of code page from into code page to, as FromWide writes it; one
// place for every conversion of 8-bit texts.
void Convert(UINT from, const char* text, UINT to, char* out, size_t outSize, bool* lost)
{
    WideName wide;
    ToWide(from, text, &wide);
    FromWide(to, wide, out, outSize, lost);
}

}  // namespace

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

void CountLostName()
{
    ++Run.lostNames;
}

void FileNameToDatabase(const char* name, char* out, size_t outSize)
{
    if (!ConvertingNames()) {
        snprintf(out, outSize, "%s", name);
        return;
    }
    bool lost = false;
    Convert(Run.fileCodePage, name, DatabaseCodePage(), out, outSize, &lost);
    if (lost)
        CountLostName();
}

bool DatabaseNameOf(const DBVARIANT& value, char* out, size_t outSize)
{
    if (value.text == nullptr)
        return false;
    WideName wide;
    bool lost = false;
    switch (value.type) {
    case DbvtText:
    case DbvtUtf8: {
        UINT from = value.type == DbvtUtf8 ? CP_UTF8 : CP_ACP;
        if (from == DatabaseCodePage())
            snprintf(out, outSize, "%s", value.text);
        else
            Convert(from, value.text, DatabaseCodePage(), out, outSize, &lost);
        return true;
    }
    case DbvtWchar: {
        const WCHAR* text = reinterpret_cast<const WCHAR*>(value.text);
        int length = 0;
        while (length < NameWideChars && text[length] != 0)
            ++length;
        // A pair of surrogates stays whole.
        if (length == NameWideChars && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
            --length;
        memcpy(wide.text, text, static_cast<size_t>(length) * sizeof(WCHAR));
        wide.length = length;
        break;
    }
    default:
        return false;
    }
    FromWide(DatabaseCodePage(), wide, out, outSize, &lost);
    return true;
}

void DatabaseNameToFile(const char* name, char* out, size_t outSize, bool* lost)
{
    *lost = false;
    if (!ConvertingNames()) {
        snprintf(out, outSize, "%s", name);
        return;
    }
    Convert(DatabaseCodePage(), name, Run.fileCodePage, out, outSize, lost);
}

bool ReadNameSetting(HANDLE contact, const char* module, const char* setting, char* out, size_t outSize)
{
    DBVARIANT value = {};
    value.type = DatabaseNameType();
    if (ReadSetting(contact, module, setting, &value) != 0)
        return false;
    bool text = DatabaseNameOf(value, out, outSize);
    FreeSetting(&value);
    return text;
}

void WriteNameSetting(HANDLE contact, const char* module, const char* setting, const char* name)
{
    DBVARIANT v = {};
    v.type = DatabaseNameType();
    v.text = const_cast<char*>(name);
    WriteSetting(contact, module, setting, v);
}

// The code page that lacked the characters: the file's for an export, the
// system's for an import on an ANSI core.
void ShowLostNames(bool exporting)
{
    if (Run.lostNames == 0)
        return;
    char notice[LostNamesNoticeSize];
    FormatBounded(notice, sizeof notice,
                  TranslateFormat(Run.lostNames == 1 ? "%d name lost characters that code page %d lacks: each was written as ?"
                                                     : "%d names lost characters that code page %d lacks: each was written as ?"),
                  Run.lostNames, static_cast<int>(exporting ? Run.fileCodePage : GetACP()));
    ShowMessage(notice, Translate("Warning"));
}
