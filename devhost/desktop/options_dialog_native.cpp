// The stand-in options dialog off Windows: pages in win32/'s dialog model.
#include "devhost/desktop/options_dialog.h"

#include "win32/dialogs.h"

namespace devhost {

namespace options_platform {

// Carries out the options dialog's window operations by passing them on to the dialog model.
// Messages to the frame are not delivered as they come: CreateFrame ignores the vector it is
// given, and Collect fills one later from what the model holds for the frame.
HWND CreateFrame(std::vector<PageMessage>*)
{
    return ModelCreateWindow();
}

void DestroyFrame(HWND frame)
{
    ModelDestroyWindow(frame);
}

HWND CreatePage(HWND frame, const OPTIONSDIALOGPAGE& page)
{
    return ModelCreateDialog(page.instance, page.templateName, frame, page.dialogProc, 0);
}

void DestroyPage(HWND page)
{
    ModelDestroyWindow(page);
}

bool Type(HWND page, int control, const std::string& text)
{
    return ModelType(page, control, text.c_str());
}

bool Click(HWND page, int control)
{
    return ModelClick(page, control);
}

bool Focus(HWND page, int control)
{
    return ModelSetFocus(page, control);
}

void Collect(HWND frame, std::vector<PageMessage>* received)
{
    // Rebuilt instead of appended to, so a second call does not list the same messages twice.
    received->clear();
    for (const ModelMessage& m : ModelMessagesTo(frame))
        if (m.message >= WM_USER && m.message < WM_APP)
            received->push_back(PageMessage{m.message, m.wParam, m.lParam});
}

}  // namespace options_platform

}  // namespace devhost
