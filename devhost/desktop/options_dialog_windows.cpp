// The stand-in options dialog on Windows: a real top-level window, the pages
// real dialogs created with CreateDialogParamA from the page record, and
// real input messages for what the user does.
#include "devhost/desktop/options_dialog.h"

#include <map>

namespace devhost {

namespace options_platform {

namespace {

// Opens the frame and pages as real windows and acts on their controls through window calls.
// CreateFrame ties the new window to the caller's vector and FrameProc appends to it as messages
// arrive, so the vector must outlive the frame. Type, Click and Focus go through Usable first,
// which refuses a hidden or disabled control.
constexpr char FrameClass[] = "QuorbelOptionsFrame";

std::map<HWND, std::vector<PageMessage>*>& Frames()
{
    static std::map<HWND, std::vector<PageMessage>*> frames;
    return frames;
}

// Keeps the property-sheet messages (WM_USER and up) the pages send.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER && message < WM_APP) {
        // Messages that arrive while the window is still being created find no entry yet and are
        // dropped.
        auto it = Frames().find(window);
        if (it != Frames().end())
            it->second->push_back(PageMessage{message, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool ClassIs(HWND window, const char* name)
{
    char actual[32] = "";
    GetClassNameA(window, actual, sizeof actual);
    // Case is ignored, as in window class names. If the name cannot be read, the buffer stays
    // empty and matches no class asked for.
    return lstrcmpiA(actual, name) == 0;
}

// A control that takes input: visible and enabled.
HWND Usable(HWND page, int control)
{
    HWND item = GetDlgItem(page, control);
    // IsWindowVisible also looks at the parents, so controls become usable only once both the
    // frame and the page have been shown.
    if (item == nullptr || !IsWindowVisible(item) || !IsWindowEnabled(item))
        return nullptr;
    return item;
}

}  // namespace

HWND CreateFrame(std::vector<PageMessage>* received)
{
    static bool registered = false;
    // A class name can be registered once per process. After a failure the flag stays false, so
    // the next call tries again.
    if (!registered) {
        WNDCLASSA frame = {};
        frame.lpfnWndProc = FrameProc;
        frame.hInstance = GetModuleHandleA(nullptr);
        frame.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        frame.lpszClassName = FrameClass;
        if (RegisterClassA(&frame) == 0)
            return nullptr;
        registered = true;
    }
    HWND window = CreateWindowExA(WS_EX_CONTROLPARENT, FrameClass, "Options", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  0, 0, 700, 560, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr)
        return nullptr;
    Frames()[window] = received;
    ShowWindow(window, SW_SHOW);
    return window;
}

void DestroyFrame(HWND frame)
{
    // The entry is removed last, so messages sent during destruction still reach the vector.
    DestroyWindow(frame);
    Frames().erase(frame);
}

HWND CreatePage(HWND frame, const OPTIONSDIALOGPAGE& page)
{
    HWND dialog = CreateDialogParamA(page.instance, page.templateName, frame, page.dialogProc, 0);
    if (dialog != nullptr)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

void DestroyPage(HWND page)
{
    DestroyWindow(page);
}

bool Type(HWND page, int control, const std::string& text)
{
    HWND item = Usable(page, control);
    if (item == nullptr || !ClassIs(item, "Edit"))
        return false;
    // Focus comes first, so the page sees the field entered before its text changes.
    SetFocus(item);
    return SetWindowTextA(item, text.c_str()) != FALSE;
}

bool Click(HWND page, int control)
{
    HWND item = Usable(page, control);
    // Group boxes share the "Button" class and differ only in the style's type bits, so they are
    // ruled out here.
    if (item == nullptr || !ClassIs(item, "Button") ||
        (GetWindowLongA(item, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
        return false;
    SendMessageA(item, BM_CLICK, 0, 0);
    return true;
}

bool Focus(HWND page, int control)
{
    HWND item = Usable(page, control);
    if (item == nullptr)
        return false;
    SetFocus(item);
    // SetFocus returns the previous holder, so the outcome is checked by asking who has the focus
    // now.
    return GetFocus() == item;
}

void Collect(HWND, std::vector<PageMessage>*)
{
    // FrameProc keeps them as they come.
}

}  // namespace options_platform

}  // namespace devhost
