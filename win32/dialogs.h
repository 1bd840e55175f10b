// The dialog model of builds off Windows: dialogs created from the plug-in's
// compiled dialog templates, their controls, and a plain window to be a
// dialog's parent. The plug-in reaches it only through the Windows calls of
// win32/windows.h; the stand-in host and the tests use the functions below,
// as the real host uses CreateDialogParamA and the user the mouse and keys.
//
// What is modelled, as Windows does it:
// - SetDlgItemTextA on an edit control notifies the dialog procedure with
//   WM_COMMAND, EN_UPDATE and then EN_CHANGE; on other controls it only sets
//   the text.
// - GetDlgItemTextA copies at most size - 1 characters and a NUL.
// - CheckDlgButton and IsDlgButtonChecked on buttons; no notification.
// - GetParent: a control's dialog, a dialog's parent window.
// - SendMessageA to a dialog runs its procedure and gives back the
//   procedure's result; to a drop-down list (a combo box) CB_ADDSTRING,
//   CB_GETCOUNT, CB_SETCURSEL, CB_GETCURSEL, CB_GETLBTEXT(LEN), CB_SETITEMDATA
//   and CB_GETITEMDATA act on its items, and its text is the item chosen; to any
//   other window it is recorded and gives 0. SendDlgItemMessageA sends to a
//   dialog's control.
// - Creating a dialog sends WM_SETFONT (DS_SETFONT) and WM_INITDIALOG, then,
//   when WM_INITDIALOG returned nonzero, puts the focus on the first visible
//   control with WS_TABSTOP.
// - Focus moving into or out of an edit control notifies EN_SETFOCUS and
//   EN_KILLFOCUS; a click puts the focus on the button clicked first.
#pragma once

#include <string>
#include <vector>

#include "win32/windows.h"

#define EN_UPDATE 0x0400

#define WS_DISABLED 0x08000000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define DS_SETFONT 0x0040u
#define DS_CENTER 0x0800u
#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BS_RADIOBUTTON 0x4u
#define BS_3STATE 0x5u
#define BS_AUTO3STATE 0x6u
#define BS_GROUPBOX 0x7u
#define BS_AUTORADIOBUTTON 0x9u
#define BS_TYPEMASK 0xFu
#define ES_AUTOHSCROLL 0x0080u
#define BST_INDETERMINATE 2u

// Predefined window classes by their ordinal in a template.
constexpr WORD ClassButton = 0x0080;
constexpr WORD ClassEdit = 0x0081;
constexpr WORD ClassStatic = 0x0082;
constexpr WORD ClassComboBox = 0x0085;

// The module whose resources the model holds: the plug-in's own compiled
// template file, built into the program. Dialogs are found only in it.
HINSTANCE ModelModuleInstance();

// One message as a window received it.
struct ModelMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A control as its dialog template created it, and its state now.
struct ModelControl {
    HWND window;
    int id;
    WORD classOrdinal;           // ClassButton, ClassEdit, ...; 0 for a class named by text
    std::string className;       // the class's name when classOrdinal is 0
    std::string text;            // current text (template text at creation)
    DWORD style, exStyle, helpId;
    short x, y, cx, cy;          // dialog units, as in the template
    UINT checked;                // BST_* of a button
    std::vector<std::string> items;   // a combo box's list, in order
    std::vector<LPARAM> itemData;     // and each item's value
    int selected = CB_ERR;       // the item chosen, CB_ERR for none
};

// The dialog as its template described it.
struct ModelDialogInfo {
    bool extended;               // DLGTEMPLATEEX
    DWORD style, exStyle, helpId;
    short x, y, cx, cy;
    bool hasMenu, hasClass;
    std::string caption;
    WORD pointSize, weight;
    BYTE italic, charset;
    std::string font;
};

// A window that only records what is sent to it: a dialog's parent.
HWND ModelCreateWindow();
const std::vector<ModelMessage>& ModelMessagesTo(HWND window);

// Creates the dialog of template name (an integer resource id or a name) from
// the module's resources as a child of parent, and runs WM_INITDIALOG with
// initParam; null when the module or the template is unknown or the template
// is malformed.
HWND ModelCreateDialog(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM initParam);
// Removes a window, and a dialog's controls with it. Gives FALSE for a
// window that does not exist.
BOOL ModelDestroyWindow(HWND window);
bool ModelIsWindow(HWND window);

HWND ModelDialogItem(HWND dialog, int id);
// The dialog's controls in template order, which is the tab order.
std::vector<ModelControl> ModelControls(HWND dialog);
bool ModelDialogDescription(HWND dialog, ModelDialogInfo* info);
HWND ModelFocus();

// What the user does. Each gives false when the dialog has no such control
// or the control does not take the action.
// Puts the focus on the control (an edit notifies EN_KILLFOCUS when it loses
// it and EN_SETFOCUS when it gets it).
bool ModelSetFocus(HWND dialog, int id);
// Focus into the edit, then its whole text replaced as by typing.
bool ModelType(HWND dialog, int id, const char* text);
// A click on a button: the focus moves to it; an automatic check box toggles
// its state; then BN_CLICKED. A group box takes no click.
bool ModelClick(HWND dialog, int id);
// A choice of item index in a drop-down list: the focus moves to it, the
// item is chosen, then CBN_SELCHANGE.
bool ModelChoose(HWND dialog, int id, int index);
