// A dialog's control texts on Windows: its child windows.
#include "devhost/core/dialog_texts.h"

namespace devhost {

namespace {

// Collects the texts of a dialog's child windows: DialogTexts passes its vector's address through
// l, and AddControl appends to it, returning TRUE even for a skipped edit field so that the walk
// goes on.
BOOL CALLBACK AddControl(HWND control, LPARAM l)
{
    auto* texts = reinterpret_cast<std::vector<DialogText>*>(l);
    char className[16] = "";
    GetClassNameA(control, className, sizeof className);
    if (lstrcmpiA(className, "Edit") == 0)
        return TRUE;
    int length = GetWindowTextLengthA(control);
    // One more for the closing null; resize then cuts to the length copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, &text[0], length + 1)));
    texts->push_back(DialogText{GetDlgCtrlID(control), text});
    return TRUE;
}

}  // namespace

std::vector<DialogText> DialogTexts(HWND dialog)
{
    std::vector<DialogText> texts;
    EnumChildWindows(dialog, AddControl, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

}  // namespace devhost
