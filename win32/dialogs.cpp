// The dialog calls the plug-in makes, off Windows, over the dialog model's
// windows.
#include "win32/dialogs.h"

#include <cstring>

#include "win32/window_model.h"

using namespace window_model;

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size)
{
    if (text == nullptr || size <= 0)
        return 0;
    Window* c = Item(dialog, id);
    if (c == nullptr) {
        text[0] = '\0';
        return 0;
    }
    size_t n = c->control.text.size();
    // Size is at least 1 here, so size - 1 cannot wrap. With size 5 and the text "filter", n drops
    // from 6 to 4: the buffer gets "filt" and a NUL, and 4 is returned.
    if (n > static_cast<size_t>(size) - 1)
        n = static_cast<size_t>(size) - 1;
    memcpy(text, c->control.text.data(), n);
    text[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND h = nullptr;
    if (Item(dialog, id, &h) == nullptr)
        return FALSE;
    SetText(h, text);
    return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    Window* c = Item(dialog, id);
    if (c == nullptr)
        return FALSE;
    // A control that holds no check is left alone but still gives TRUE; FALSE means only that the
    // dialog has no such control.
    if (HoldsCheck(c))
        c->control.checked = check;
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    Window* c = Item(dialog, id);
    // c may be null here, so this relies on HoldsCheck giving false for null.
    return HoldsCheck(c) ? c->control.checked : BST_UNCHECKED;
}

HWND GetParent(HWND window)
{
    Window* w = Find(window);
    return w != nullptr ? w->parent : nullptr;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(window);
    if (w == nullptr)
        return 0;
    // Tested first, so a message to a dialog goes to its procedure and is not recorded here.
    if (w->kind == Kind::Dialog)
        return CallProcedure(window, message, wParam, lParam);
    LRESULT result = 0;
    // A true return means the message was handled and result holds the answer; otherwise it is
    // recorded below.
    if (ComboBoxMessage(w, message, wParam, lParam, &result))
        return result;
    w->messages.push_back(ModelMessage{message, wParam, lParam});
    return 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND h = nullptr;
    if (Item(dialog, id, &h) == nullptr)
        return 0;
    return SendMessageA(h, message, wParam, lParam);
}
