// The file chooser of imports, exports and the options page's Browse buttons.
#include "ui/chooser.h"

#include <cstdio>
#include <cstring>

#include "settings/settings.h"

namespace {

struct FilterRow {
    const char* description;     // shown in the dialog's list, translated
    const char* pattern;
};
constexpr FilterRow Filters[] = {
    {Translatable("Contactlist backup (*.clb)"), "*.clb"},
    {Translatable("Contactlist of gsICQ (*.cdb)"), "*.cdb"},
    {Translatable("All files (*.*)"), "*.*"},
};
constexpr size_t FilterCount = sizeof Filters / sizeof Filters[0];
// A translation longer than this is cut; the patterns always fit.
constexpr size_t FilterDescriptionChars = 255;
constexpr size_t FilterPatternSize = sizeof "*.clb";
constexpr size_t FilterListSize = FilterCount * (FilterDescriptionChars + 1 + FilterPatternSize) + 1;

constexpr bool PatternsFit()
{
    for (const FilterRow& row : Filters) {
        size_t length = 0;
        while (row.pattern[length] != '\0')
            ++length;
        if (length + 1 > FilterPatternSize)
            return false;
    }
    return true;
}
static_assert(PatternsFit(), "every pattern fits the room the list keeps for it");

// The dialog's list: description and pattern pairs, each ended by a NUL,
// the list by one more, whatever length the language pack gives a text.
void BuildFilterList(char (&list)[FilterListSize])
{
    size_t at = 0;
    for (const FilterRow& row : Filters) {
        // An empty description would end the list there.
        const char* description = Translate(row.description);
        if (*description == '\0')
            description = row.description;
        size_t length = strlen(description);
        if (length > FilterDescriptionChars)
            length = FilterDescriptionChars;
        memcpy(list + at, description, length);
        at += length;
        list[at++] = '\0';
        size_t patternLength = strlen(row.pattern) + 1;
        memcpy(list + at, row.pattern, patternLength);
        at += patternLength;
    }
    list[at] = '\0';
}

constexpr DWORD ClbFilterIndex = 1;
constexpr DWORD CdbFilterIndex = 2;
constexpr char ClbDefaultName[] = "K_Quorbel.clb";
constexpr char CdbDefaultName[] = "contacts.cdb";

}  // namespace

int ChooseContactFile(int forSave, char* pathOut, unsigned pathOutSize)
{
    // The save dialog follows the export format; the open dialog proposes a
    // CLB file, and the import reads a CDB list picked in it as well.
    bool cdb = forSave && CdbFormat();
    char file[ChooserPathSize] = {};
    snprintf(file, sizeof file, "%s", cdb ? CdbDefaultName : ClbDefaultName);

    char filters[FilterListSize];
    BuildFilterList(filters);

    OPENFILENAMEA dialog;
    memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.lpstrFilter = filters;
    dialog.nFilterIndex = cdb ? CdbFilterIndex : ClbFilterIndex;
    dialog.lpstrFile = file;
    dialog.nMaxFile = ChooserPathSize;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

    const char* remembered = forSave ? LastSavePathSetting : LastOpenPathSetting;
    DBVARIANT last;
    if (ReadOwnText(remembered, &last) == 0) {
        size_t length = strlen(last.text);
        if (length < ChooserPathSize)
            memcpy(file, last.text, length + 1);
        FreeSetting(&last);
    }

    BOOL chosen = forSave ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!chosen)
        return 0;
    file[ChooserPathSize - 1] = '\0';
    WriteOwnText(remembered, file);

    size_t length = strlen(file);
    if (pathOutSize != 0 && length >= pathOutSize)
        return 0;
    memcpy(pathOut, file, length + 1);
    return 1;
}
