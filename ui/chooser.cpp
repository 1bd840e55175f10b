// The file chooser of imports, exports and the options page's Browse buttons.
#include "ui/chooser.h"

#include <cstdio>
#include <cstring>

#include "settings/settings.h"

namespace {

// Description and pattern pairs, each ended by a NUL, the list by one more.
constexpr char FilterList[] =
    "Contactlist backup (*.clb)\0*.clb\0"
    "Contactlist of gsICQ (*.cdb)\0*.cdb\0"
    "All files (*.*)\0*.*\0";
static_assert(FilterList[sizeof FilterList - 2] == '\0', "the list ends in two NULs");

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

    OPENFILENAMEA dialog;
    memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.lpstrFilter = FilterList;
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
