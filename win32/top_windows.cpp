// CreateWindowExA and the other calls of the plug-in's own windows off
// Windows: windows of the dialog model that record what is done to them, an
// empty message queue, a cursor that is only remembered, and the clock.
#include "win32/top_windows.h"

#include <ctime>

#include "win32/window_model.h"

namespace {

// Made on first use and kept for the whole run. Destroyed windows stay in it, marked, so tests can
// still read what became of them.
std::vector<ModelTopWindow>& Made()
{
    static std::vector<ModelTopWindow> made;
    return made;
}

// Skips destroyed windows, so a stale handle fails just as an unknown one does. The pointer is
// good only until CreateWindowExA adds a record or ModelForgetWindowsMade clears them.
ModelTopWindow* MadeWindow(HWND window)
{
    for (ModelTopWindow& w : Made())
        if (w.window == window && !w.destroyed)
            return &w;
    return nullptr;
}

HCURSOR Cursor = nullptr;
DWORD (*Clock)() = nullptr;
void (*Peeked)(UINT, UINT) = nullptr;

DWORD SystemClock()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are multiplied in 64 bits, then cut to 32, so the count wraps after about 49.7 days;
    // 5 s and 250000000 ns give 5250.
    return static_cast<DWORD>(static_cast<unsigned long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

const std::vector<ModelTopWindow>& ModelWindowsMade()
{
    return Made();
}

// Drops the records without destroying the model's windows; DestroyWindow, SetWindowTextA and
// ShowWindow then refuse the old handles.
void ModelForgetWindowsMade()
{
    Made().clear();
}

HCURSOR ModelCursor()
{
    return Cursor;
}

HCURSOR ModelSystemCursor(LPCSTR id)
{
    // A system cursor's handle is its id made a pointer, never null.
    return reinterpret_cast<HCURSOR>(reinterpret_cast<UINT_PTR>(id) << 4);
}

void ModelSetClock(DWORD (*clock)())
{
    Clock = clock;
}

void ModelOnPeek(void (*peeked)(UINT, UINT))
{
    Peeked = peeked;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int, int, int, int, HWND parent,
                     HMENU, HINSTANCE, LPVOID)
{
    // A parent may be a live window made here or one the dialog model knows; otherwise nothing is
    // made or recorded.
    if (parent != nullptr && MadeWindow(parent) == nullptr && !ModelIsWindow(parent))
        return nullptr;
    HWND window = ModelCreateWindow();
    window_model::Find(window)->parent = parent;
    Made().push_back(ModelTopWindow{window, parent, className != nullptr ? className : "", style, exStyle,
                                    {text != nullptr ? text : ""}, (style & WS_VISIBLE) != 0, false});
    return window;
}

BOOL DestroyWindow(HWND window)
{
    if (MadeWindow(window) == nullptr)
        return FALSE;
    // Its children go with it, as on Windows.
    for (ModelTopWindow& w : Made())
        if (!w.destroyed && (w.window == window || w.parent == window)) {
            // Marked before the model is told, so a nested DestroyWindow for this handle would
            // return FALSE.
            w.destroyed = true;
            ModelDestroyWindow(w.window);
        }
    return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    ModelTopWindow* w = MadeWindow(window);
    if (w == nullptr)
        return FALSE;
    w->texts.push_back(text != nullptr ? text : "");
    return TRUE;
}

BOOL ShowWindow(HWND window, int)
{
    ModelTopWindow* w = MadeWindow(window);
    if (w == nullptr)
        return FALSE;
    // The result is the earlier state: FALSE on the first call for a window made without
    // WS_VISIBLE, TRUE from then on.
    BOOL was = w->shown ? TRUE : FALSE;
    w->shown = true;
    return was;
}

BOOL UpdateWindow(HWND window)
{
    return MadeWindow(window) != nullptr ? TRUE : FALSE;
}

BOOL PeekMessageA(MSG*, HWND, UINT first, UINT last, UINT)
{
    // The hook runs before the answer, and FALSE ends a caller's peek loop at once with its MSG
    // untouched.
    if (Peeked != nullptr)
        Peeked(first, last);
    return FALSE;
}

LRESULT DispatchMessageA(const MSG*)
{
    return 0;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return instance == nullptr ? ModelSystemCursor(name) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR was = Cursor;
    Cursor = cursor;
    return was;
}

int GetSystemMetrics(int index)
{
    return index == SM_CXSCREEN ? 1024 : index == SM_CYSCREEN ? 768 : 0;
}

HGDIOBJ GetStockObject(int)
{
    static int font;
    // Its address serves as a handle that is never null, the same for every index.
    return &font;
}

DWORD GetTickCount()
{
    return Clock != nullptr ? Clock() : SystemClock();
}
