// The conversion of one run's names.
#include "host/name_conversion.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "host/format.h"
#include "host/link.h"
#include "host/names.h"
#include "host/sizes.h"

namespace {

// text into out, cut to fit, as snprintf's "%s" would put it. A name is
// copied several times for each line of an export, where a call that parses
// a format costs more than the copy.
void CopyCut(char* out, size_t outSize, const char* text)
{
    if (outSize == 0)
        return;
    size_t n = 0;
    while (n + 1 < outSize && text[n] != '\0')
        ++n;
    memcpy(out, text, n);
    out[n] = '\0';
}

// "CList/GetContactDisplayName" with this flag gives the name in 16-bit characters.
constexpr LPARAM DisplayNameUnicode = 2;

struct NameConversion {
    UINT fileCodePage = 0;       // 0: the names pass as bytes
    bool unicodeCore = false;
    bool systemsOwn = false;     // no code page named: an export in the system's
    UINT unusable = 0;           // the stored code page the system cannot use for a file
    int invalidLines = 0;
};
NameConversion Run;
// The names that lost characters, each once, by kind and stored text.
std::unordered_set<std::string>* LostNames = nullptr;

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

// text of codePage in UTF-16, cut as CutLength cuts it; false when strict and
// its bytes are not valid in the code page.
bool ToWide(UINT codePage, const char* text, WideName* out, bool strict = false)
{
    int bytes = CutLength(codePage, text);
    out->length = 0;
    if (bytes == 0)
        return true;
    out->length = MultiByteToWideChar(codePage, strict ? MB_ERR_INVALID_CHARS : 0, text, bytes, out->text,
                                      NameWideChars);
    return out->length > 0;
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
    CopyCut(out, outSize, converted);
    *lost = usedDefault != FALSE || bytes <= 0;
}

UINT DatabaseCodePage()
{
    return Run.unicodeCore ? CP_UTF8 : CP_ACP;
}

// text of code page from into code page to, as FromWide writes it; one
// place for every conversion of 8-bit texts.
void Convert(UINT from, const char* text, UINT to, char* out, size_t outSize, bool* lost)
{
    // ASCII is itself in every code page a run converts through (the
    // file's is checked for it), and most names are ASCII.
    size_t ascii = 0;
    while (text[ascii] != '\0' && static_cast<unsigned char>(text[ascii]) < 0x80)
        ++ascii;
    if (text[ascii] == '\0') {
        *lost = false;
        CopyCut(out, outSize, text);
        return;
    }
    WideName wide;
    ToWide(from, text, &wide);
    FromWide(to, wide, out, outSize, lost);
}

void Begin(UINT fileCodePage, bool exporting)
{
    EndNameConversion();
    LostNames = new std::unordered_set<std::string>;
    if (fileCodePage != 0 && !FileCodePageUsable(fileCodePage)) {
        Run.unusable = fileCodePage;
        fileCodePage = 0;
    }
    const bool unicodeCore = HostIsUnicodeCore() != 0;
    // The contact list keeps every name the user gave as UTF-8: bytes would
    // be what the database makes of them for an ANSI plug-in, a 16-bit text
    // for any letter the system lacks.
    if (fileCodePage == 0 && exporting && unicodeCore) {
        fileCodePage = GetACP();
        Run.systemsOwn = true;
    }
    if (fileCodePage == 0)
        return;
    Run.fileCodePage = fileCodePage;
    Run.unicodeCore = unicodeCore;
}

// Appends line to text on a line of its own, cut to fit.
void AppendLine(char* text, size_t size, const char* line)
{
    size_t length = strlen(text);
    if (length + 1 < size)
        snprintf(text + length, size - length, length == 0 ? "%s" : "\n%s", line);
}

}  // namespace

bool FileCodePageUsable(UINT codePage)
{
    if (codePage == CP_UTF8)
        return true;
    if (codePage == 0 || !IsValidCodePage(codePage))
        return false;
    // The conversions as a run makes them, on a text of the file's own
    // separators: a code page that refuses their flags, or reads ASCII as
    // something else, cannot hold a CLB or CDB file.
    const char probe[] = "A;z?";
    const int probeLength = static_cast<int>(sizeof probe - 1);
    WCHAR wide[8];
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, probe, probeLength, wide, 8) != probeLength)
        return false;
    for (int i = 0; i < probeLength; ++i)
        if (wide[i] != static_cast<WCHAR>(probe[i]))
            return false;
    char back[16];
    BOOL usedDefault = FALSE;
    int bytes = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, probeLength, back, sizeof back, nullptr,
                                    &usedDefault);
    return bytes == probeLength && memcmp(back, probe, sizeof probe - 1) == 0 && usedDefault == FALSE;
}

void BeginNameConversion(UINT fileCodePage)
{
    Begin(fileCodePage, false);
}

void BeginExportNameConversion(UINT fileCodePage)
{
    Begin(fileCodePage, true);
}

void EndNameConversion()
{
    Run = NameConversion{};
    delete LostNames;
    LostNames = nullptr;
}

bool ConvertingNames()
{
    return Run.fileCodePage != 0;
}

BYTE DatabaseNameType()
{
    return ConvertingNames() && Run.unicodeCore ? DbvtUtf8 : DbvtText;
}

void CountLostName(LostNameKind kind, const char* storedName)
{
    if (LostNames != nullptr)
        LostNames->insert(static_cast<char>(kind) + std::string(storedName));
}

bool FileNameValid(const char* name)
{
    WideName wide;
    return !ConvertingNames() || ToWide(Run.fileCodePage, name, &wide, true);
}

void CountInvalidLine()
{
    ++Run.invalidLines;
}

bool FileNameToDatabase(const char* name, char* out, size_t outSize)
{
    if (!ConvertingNames()) {
        CopyCut(out, outSize, name);
        return true;
    }
    WideName wide;
    if (!ToWide(Run.fileCodePage, name, &wide, true)) {
        out[0] = '\0';
        return false;
    }
    bool lost = false;
    FromWide(DatabaseCodePage(), wide, out, outSize, &lost);
    if (lost)
        CountLostName(LostFileName, name);
    return true;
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
            CopyCut(out, outSize, value.text);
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
        CopyCut(out, outSize, name);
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

bool ReadDisplayName(HANDLE contact, char* out, size_t outSize)
{
    // An ANSI core has no other form than the system's code page; a Unicode
    // one gives that only with look-alike letters.
    const bool wide = ConvertingNames() && Run.unicodeCore;
    INT_PTR name = CallHost(SvcGetContactDisplayName, reinterpret_cast<WPARAM>(contact), wide ? DisplayNameUnicode : 0);
    if (name == 0)
        return false;
    DBVARIANT value = {};
    value.type = wide ? DbvtWchar : DbvtText;
    value.text = reinterpret_cast<char*>(name);
    if (ConvertingNames())
        return DatabaseNameOf(value, out, outSize);
    CopyCut(out, outSize, value.text);
    return true;
}

void WriteNameSetting(HANDLE contact, const char* module, const char* setting, const char* name)
{
    DBVARIANT v = {};
    v.type = DatabaseNameType();
    v.text = const_cast<char*>(name);
    WriteSetting(contact, module, setting, v);
}

void AppendCodePageNotes(char* text, size_t size, bool exporting)
{
    char line[LostNamesNoticeSize];
    if (Run.unusable != 0) {
        if (Run.systemsOwn)
            FormatBounded(line, sizeof line,
                          TranslateFormat("code page %d is not available here; names were written in the system's code page %d"),
                          static_cast<int>(Run.unusable), static_cast<int>(Run.fileCodePage));
        else
            FormatBounded(line, sizeof line, TranslateFormat("code page %d is not available here; names were taken as bytes"),
                          static_cast<int>(Run.unusable));
        AppendLine(text, size, line);
    }
    if (!exporting && Run.invalidLines > 0) {
        FormatBounded(line, sizeof line,
                      TranslateFormat(Run.invalidLines == 1 ? "%d line was not valid in code page %d and was not imported"
                                                            : "%d lines were not valid in code page %d and were not imported"),
                      Run.invalidLines, static_cast<int>(Run.fileCodePage));
        AppendLine(text, size, line);
    }
}

void ShowCodePageNotes(bool exporting)
{
    char notes[ExportSummarySize] = "";
    AppendCodePageNotes(notes, sizeof notes, exporting);
    if (notes[0] != '\0')
        ShowMessage(notes, Translate("Warning"));
}

// The code page that lacked the characters: the file's for an export, the
// system's for an import on an ANSI core.
void ShowLostNames(bool exporting)
{
    int lost = LostNames != nullptr ? static_cast<int>(LostNames->size()) : 0;
    if (lost == 0)
        return;
    char notice[LostNamesNoticeSize];
    const int codePage = static_cast<int>(exporting ? Run.fileCodePage : GetACP());
    if (Run.systemsOwn)
        FormatBounded(notice, sizeof notice,
                      TranslateFormat(lost == 1 ? "%d name lost characters that the system's code page %d lacks: each was written as ?\nTo keep them, choose the files' code page on the options page (Plugins, Quorbel)."
                                                : "%d names lost characters that the system's code page %d lacks: each was written as ?\nTo keep them, choose the files' code page on the options page (Plugins, Quorbel)."),
                      lost, codePage);
    else
        FormatBounded(notice, sizeof notice,
                      TranslateFormat(lost == 1 ? "%d name lost characters that code page %d lacks: each was written as ?"
                                                : "%d names lost characters that code page %d lacks: each was written as ?"),
                      lost, codePage);
    ShowMessage(notice, Translate("Warning"));
}
