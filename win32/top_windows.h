// The windows the plug-in makes itself off Windows (its progress window),
// the thread's message queue, the cursor and the clock: what the tests see
// of them, and the clock and the queue they may play.
#pragma once

#include <string>
#include <vector>

#include "win32/windows.h"

// A window made by CreateWindowExA, as it was made and what became of it.
struct ModelTopWindow {
    HWND window;
    HWND parent;
    std::string className;
    DWORD style, exStyle;
    std::vector<std::string> texts;   // its text at creation, then each SetWindowTextA
    bool shown;                       // ShowWindow was called
    bool destroyed;
};

// Every window made since the last ModelForgetWindowsMade, in order.
const std::vector<ModelTopWindow>& ModelWindowsMade();
void ModelForgetWindowsMade();

// The cursor SetCursor set last (null before any), and LoadCursorA's cursor
// of a system cursor id such as IDC_WAIT.
HCURSOR ModelCursor();
HCURSOR ModelSystemCursor(LPCSTR id);

// GetTickCount asks clock; null gives the system's monotonic clock back.
void ModelSetClock(DWORD (*clock)());
// Called at each PeekMessageA, as messages sent by other windows are handled
// there: what the user does meanwhile. Null for nothing. The queue is empty.
void ModelOnPeek(void (*peeked)(UINT first, UINT last));
