// The options page: its record for the host and its dialog procedure.
#include "plugin/options.h"

#include <cstring>

#include "export/export.h"
#include "host/link.h"
#include "host/names.h"
#include "import/import.h"
#include "plugin/module.h"
#include "settings/controls.h"
#include "settings/settings.h"
#include "ui/chooser.h"

namespace {

constexpr int PagePosition = 100000000;
constexpr int GroupPosition = 100000000;
constexpr int StoredPathSize = 260;      // a path field as applied: 259 characters and the NUL
constexpr int BrowsedPathSize = 1040;    // what a Browse button receives

OPTIONSDIALOGPAGE OptionsPage;

// A check box and the switch it shows, in the order they are read and written.
struct SwitchBox {
    int control;
    const char* setting;
    int (*read)();                       // the reader with the switch's default
};

const SwitchBox SwitchBoxes[] = {
    {IDC_STARTUPIMPORT, SetStartupImport, StartupImportOn},
    {IDC_STARTUPEXPORT, SetStartupExport, StartupExportOn},
    {IDC_IMPORTMENU, SetImportMenu, ImportMenuShown},
    {IDC_EXPORTMENU, SetExportMenu, ExportMenuShown},
    {IDC_ICQSTYLEBR, SetIcqStyleBr, IcqStyleLineEnds},
    {IDC_FORMATGSICQ, SetFormatGsicq, CdbFormat},
    {IDC_INCHIDDEN, SetIncHiddenContacts, IncludeHiddenContacts},
};

// Puts a stored path into its field; a missing path, or one that is not a
// text, leaves the field empty. Putting the text in makes the field report a
// change, as typing does.
void ShowPath(HWND dialog, int control, const char* setting)
{
    DBVARIANT value;
    if (ReadOwnText(setting, &value) != 0)
        return;
    SetDlgItemTextA(dialog, control, value.text);
    FreeSetting(&value);
}

void StorePath(HWND dialog, int control, const char* setting)
{
    char path[StoredPathSize] = {};
    GetDlgItemTextA(dialog, control, path, StoredPathSize);
    path[StoredPathSize - 1] = '\0';
    WriteOwnText(setting, path);
}

void Open(HWND dialog)
{
    LANGPACKTRANSLATEDIALOG translation;
    memset(&translation, 0, sizeof translation);
    translation.size = sizeof translation;
    translation.flags = 0;
    translation.dialog = dialog;
    translation.ignoreControls = nullptr;
    CallHost(SvcTranslateDialog, 0, reinterpret_cast<LPARAM>(&translation));

    ShowPath(dialog, IDC_CLBPATH, SetClbPath);
    ShowPath(dialog, IDC_EXPORTPATH, SetExportPath);
    for (const SwitchBox& box : SwitchBoxes)
        CheckDlgButton(dialog, box.control, box.read() ? BST_CHECKED : BST_UNCHECKED);
}

// Lets the user pick a file and puts its path into the field; a cancelled
// choice leaves the field as it was.
void Browse(HWND dialog, int forSave, int control)
{
    char path[BrowsedPathSize] = {};
    if (ChooseContactFile(forSave, path, BrowsedPathSize) == 1)
        SetDlgItemTextA(dialog, control, path);
}

void Command(HWND dialog, int control)
{
    switch (control) {
    case IDC_EXPORT_NOW:
        ExportContacts(0);
        break;
    case IDC_IMPORT_NOW:
        ImportContacts(0);
        break;
    case IDC_CLBPATH_BROWSE:
        Browse(dialog, 0, IDC_CLBPATH);
        break;
    case IDC_EXPORTPATH_BROWSE:
        Browse(dialog, 1, IDC_EXPORTPATH);
        break;
    default:
        break;
    }
}

void Apply(HWND dialog)
{
    StorePath(dialog, IDC_CLBPATH, SetClbPath);
    StorePath(dialog, IDC_EXPORTPATH, SetExportPath);
    for (const SwitchBox& box : SwitchBoxes)
        WriteOwnSwitch(box.setting, IsDlgButtonChecked(dialog, box.control) == BST_CHECKED ? 1 : 0);
}

}  // namespace

INT_PTR OnOptionsInitialise(WPARAM wParam, LPARAM)
{
    memset(&OptionsPage, 0, sizeof OptionsPage);
    OptionsPage.size = sizeof OptionsPage;
    OptionsPage.position = PagePosition;
    OptionsPage.title = "Quorbel";
    OptionsPage.dialogProc = OptionsDlgProc;
    OptionsPage.templateName = MAKEINTRESOURCEA(IDD_OPTIONS);
    OptionsPage.instance = ModuleInstance;
    OptionsPage.group = Translate("Plugins");
    OptionsPage.groupPosition = GroupPosition;
    CallHost(SvcAddOptionsPage, wParam, reinterpret_cast<LPARAM>(&OptionsPage));
    return 0;
}

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Open(dialog);
        return 1;
    case WM_COMMAND:
        // Whatever the control and its notification: the page has changes to apply.
        Command(dialog, LOWORD(wParam));
        SendMessageA(GetParent(dialog), PSM_CHANGED, 0, 0);
        return 0;
    case WM_NOTIFY:
        if (static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code) == static_cast<int>(PSN_APPLY)) {
            Apply(dialog);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
