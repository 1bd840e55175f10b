// The options page: its record for the host and its dialog procedure.
#include "plugin/options.h"

#include <cstring>

#include "export/export.h"
#include "host/format.h"
#include "host/link.h"
#include "host/name_conversion.h"
#include "host/names.h"
#include "import/import.h"
#include "plugin/module.h"
#include "plugin/controls.h"
#include "settings/settings.h"
#include "ui/chooser.h"

namespace {

constexpr int PagePosition = 100000000;
constexpr int GroupPosition = 100000000;
constexpr size_t StoredCodePageTextSize = 128;

OPTIONSDIALOGPAGE OptionsPage;

// The code pages the list offers for the files, with their names.
struct FileCodePageChoice {
    UINT codePage;
    const char* name;            // handed to Translate
};
constexpr FileCodePageChoice FileCodePageChoices[] = {
    {0, Translatable("As the system: names kept as bytes")},
    {874, Translatable("Thai (874)")},
    {1250, Translatable("Central European (1250)")},
    {1251, Translatable("Cyrillic (1251)")},
    {1252, Translatable("Western European (1252)")},
    {1253, Translatable("Greek (1253)")},
    {1254, Translatable("Turkish (1254)")},
    {1255, Translatable("Hebrew (1255)")},
    {1256, Translatable("Arabic (1256)")},
    {1257, Translatable("Baltic (1257)")},
    {1258, Translatable("Vietnamese (1258)")},
    {65001, Translatable("UTF-8 (65001)")},
};

// Adds an item of the list for codePage; chosen when it is the stored one.
void AddFileCodePageItem(HWND dialog, const char* text, UINT codePage, UINT stored)
{
    // An item the list cannot take (CB_ERR) takes no data and no choice.
    LRESULT item = SendDlgItemMessageA(dialog, IDC_FILECODEPAGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, IDC_FILECODEPAGE, CB_SETITEMDATA, static_cast<WPARAM>(item), codePage);
    if (codePage == stored && item >= 0)
        SendDlgItemMessageA(dialog, IDC_FILECODEPAGE, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

// Fills the list and chooses the stored code page; one the list does not
// offer gets an item of its own, so that the user sees what is stored, and
// apply keeps it.
void ShowFileCodePage(HWND dialog)
{
    const UINT stored = FileCodePage();
    bool listed = false;
    for (const FileCodePageChoice& choice : FileCodePageChoices) {
        AddFileCodePageItem(dialog, Translate(choice.name), choice.codePage, stored);
        listed = listed || choice.codePage == stored;
    }
    if (listed)
        return;
    char text[StoredCodePageTextSize];
    if (FileCodePageUsable(stored))
        FormatBounded(text, sizeof text, "%u", stored);
    else
        FormatBounded(text, sizeof text, TranslateFormat("%u (not available)"), stored);
    AddFileCodePageItem(dialog, text, stored, stored);
}

// Writes the code page chosen when it is not what is stored: an untouched
// list writes nothing.
void StoreFileCodePage(HWND dialog)
{
    LRESULT item = SendDlgItemMessageA(dialog, IDC_FILECODEPAGE, CB_GETCURSEL, 0, 0);
    if (item < 0)
        return;
    UINT chosen = static_cast<UINT>(SendDlgItemMessageA(dialog, IDC_FILECODEPAGE, CB_GETITEMDATA,
                                                        static_cast<WPARAM>(item), 0));
    if (chosen != FileCodePage())
        WriteDwordSetting(nullptr, ModuleName, FileCodePageSetting, chosen);
}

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
    char path[OptionPathSize] = {};
    GetDlgItemTextA(dialog, control, path, static_cast<int>(OptionPathSize));
    path[OptionPathSize - 1] = '\0';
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

    for (int row = 0; row < OptionCount; ++row) {
        const OptionSetting& option = OptionSettings[row];
        if (option.kind == OptionPath)
            ShowPath(dialog, OptionControls[row], option.name);
        else
            CheckDlgButton(dialog, OptionControls[row],
                           ReadSwitch(option.name, option.defaultOn) ? BST_CHECKED : BST_UNCHECKED);
    }
    ShowFileCodePage(dialog);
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
        ExportContacts(ExportChosenFile);
        break;
    case IDC_IMPORT_NOW:
        ImportContacts(ImportChosenFile);
        break;
    case IDC_CLBPATH_BROWSE:
        Browse(dialog, ChooseToOpen, IDC_CLBPATH);
        break;
    case IDC_EXPORTPATH_BROWSE:
        Browse(dialog, ChooseToSave, IDC_EXPORTPATH);
        break;
    default:
        break;
    }
}

void Apply(HWND dialog)
{
    for (int row = 0; row < OptionCount; ++row) {
        const OptionSetting& option = OptionSettings[row];
        if (option.kind == OptionPath)
            StorePath(dialog, OptionControls[row], option.name);
        else
            WriteOwnSwitch(option.name, IsDlgButtonChecked(dialog, OptionControls[row]) == BST_CHECKED ? 1 : 0);
    }
    StoreFileCodePage(dialog);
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
