// MessageBoxA and the common file dialogs, handed to the installed desktop.
#include "win32/desktop.h"

#include <cstdio>

namespace {

int DefaultMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT)
{
    // A null caption or text prints as an empty string, since %s must not be given a null pointer.
    fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}

BOOL DefaultFileDialog(int, OPENFILENAMEA*)
{
    return FALSE;
}

const Win32Desktop DefaultDesktop = {DefaultMessageBox, DefaultFileDialog};
// Never null: it starts at the default and SetWin32Desktop puts that back for null, so the calls
// below use it unchecked. Only the pointer is kept, so an installed desktop must outlive its use.
const Win32Desktop* Current = &DefaultDesktop;

}  // namespace

void SetWin32Desktop(const Win32Desktop* desktop)
{
    Current = desktop != nullptr ? desktop : &DefaultDesktop;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return Current->messageBox(owner, text, caption, type);
}

BOOL GetOpenFileNameA(OPENFILENAMEA* record)
{
    return Current->fileDialog(0, record);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* record)
{
    return Current->fileDialog(1, record);
}
