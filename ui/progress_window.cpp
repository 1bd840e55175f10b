// The busy cursor and the progress window of a long import; one run at a time.
#include "ui/progress_window.h"

#include <cstring>

#include "host/format.h"
#include "host/link.h"

namespace {

// Set from BeginRun to EndRun: the messenger's menu and options page work
// meanwhile (a box's message loop, the window's painting), and a second run
// would share the first one's name conversion and lookups.
bool Running = false;

constexpr int WindowWidth = 320;
constexpr int WindowHeight = 96;
constexpr int LabelMargin = 12;
// Painting messages taken in one look: each is handled as it is taken, so
// a window that repaints without end cannot keep the run waiting.
constexpr int PaintsPerLook = 32;
// Time, in ms, that the end of a run gives to what was posted meanwhile.
constexpr DWORD PostedTime = 1000;

DWORD ReadSoFar(HANDLE file)
{
    DWORD at = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    return at == INVALID_SET_FILE_POINTER ? 0 : at;
}

void ShowProgressWindow(RunProgress* run, const char* text)
{
    int x = (GetSystemMetrics(SM_CXSCREEN) - WindowWidth) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - WindowHeight) / 2;
    // A dialog-class frame with a caption and a text under it; no button,
    // since the run cannot be stopped halfway.
    run->window = CreateWindowExA(WS_EX_TOOLWINDOW, "#32770", Translate("Importing contacts"),
                                  WS_POPUP | WS_CAPTION | WS_BORDER, x < 0 ? 0 : x, y < 0 ? 0 : y, WindowWidth,
                                  WindowHeight, nullptr, nullptr, nullptr, nullptr);
    if (run->window == nullptr)
        return;
    run->label = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_CENTER, LabelMargin, LabelMargin,
                                 WindowWidth - 2 * LabelMargin, WindowHeight - 4 * LabelMargin, run->window, nullptr,
                                 nullptr, nullptr);
    if (run->label != nullptr)
        SendMessageA(run->label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    ShowWindow(run->window, SW_SHOWNOACTIVATE);
    UpdateWindow(run->window);
}

// Lets the windows repaint, the messenger's and this one, so that nothing
// on the screen looks dead; clicks and keys stay queued until EndRun drops
// them. Also tells the system that the thread still takes messages.
void LetPaintingThrough()
{
    MSG message;
    for (int i = 0; i < PaintsPerLook && PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        DispatchMessageA(&message);
}

bool IsInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// Drops what the user clicked and typed while the run held the thread: a
// click on a menu item then must not start anything once the run is over.
void DropInput()
{
    const UINT ranges[][2] = {{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST},
                              {WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK}};
    MSG message;
    for (const auto& range : ranges)
        while (PeekMessageA(&message, nullptr, range[0], range[1], PM_REMOVE)) {
        }
}

}  // namespace

void HandlePostedMessages(DWORD limit)
{
    // Posted messages only, input and timers left: a timer of another window
    // may come due again and again.
    const UINT ranges[][2] = {{0, WM_TIMER - 1}, {WM_TIMER + 1, 0xFFFFFFFFu}};
    const DWORD start = GetTickCount();
    MSG message;
    bool any = true;
    while (any && GetTickCount() - start < limit) {
        any = false;
        for (const auto& range : ranges)
            while (GetTickCount() - start < limit &&
                   PeekMessageA(&message, nullptr, range[0], range[1], PM_REMOVE | PM_QS_POSTMESSAGE)) {
                any = true;
                if (!IsInput(message.message))
                    DispatchMessageA(&message);
            }
    }
}

void ProgressText(DWORD read, DWORD size, char* out, size_t outSize)
{
    if (size == 0) {
        FormatBounded(out, outSize, TranslateFormat("%d KB of the file read"), static_cast<int>(read / 1024));
        return;
    }
    unsigned long long percent = static_cast<unsigned long long>(read < size ? read : size) * 100 / size;
    FormatBounded(out, outSize, TranslateFormat("%d%% of the file read"), static_cast<int>(percent));
}

bool RunInProgress()
{
    return Running;
}

bool BeginRun(RunProgress* run)
{
    if (Running)
        return false;
    Running = true;
    memset(run, 0, sizeof *run);
    return true;
}

void StartProgress(RunProgress* run, HANDLE file)
{
    run->file = file;
    DWORD size = GetFileSize(file, nullptr);
    run->fileSize = size == INVALID_FILE_SIZE ? 0 : size;
    run->started = run->lastLook = GetTickCount();
    run->previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    run->busy = true;
}

void StepRun(RunProgress* run)
{
    if (!run->busy || ++run->lines < ProgressLinesPerLook)
        return;
    run->lines = 0;
    DWORD now = GetTickCount();
    // Unsigned differences: right across the counter's wrap after 49 days.
    if (now - run->started < ProgressShownAfter || now - run->lastLook < ProgressStepTime)
        return;
    run->lastLook = now;
    char text[ProgressTextSize];
    ProgressText(ReadSoFar(run->file), run->fileSize, text, sizeof text);
    if (run->window == nullptr) {
        ShowProgressWindow(run, text);
    } else if (run->label != nullptr) {
        SetWindowTextA(run->label, text);
        UpdateWindow(run->label);
    }
    LetPaintingThrough();
    HandlePostedMessages(ProgressStepTime);
}

void EndRun(RunProgress* run)
{
    // Only the window's looks take messages sent by other windows (the tray
    // icon's menu among them) without taking what they post.
    const bool looked = run->window != nullptr;
    if (run->window != nullptr)
        DestroyWindow(run->window);
    run->window = run->label = nullptr;
    if (run->busy) {
        DropInput();
        if (looked)
            HandlePostedMessages(PostedTime);
        SetCursor(run->previousCursor != nullptr ? run->previousCursor : LoadCursorA(nullptr, IDC_ARROW));
    }
    run->busy = false;
    Running = false;
}
