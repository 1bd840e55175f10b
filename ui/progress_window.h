// What the user sees while a long import runs inside the messenger's one
// user-interface thread: a busy cursor from the start, and, once the run has
// taken about two seconds, a small window that says how far the file has
// been read. Only one import or export runs at a time: while one runs, the
// window's messages (and a line problem's box) let the messenger's menu and
// the options page be used, and what they start then is refused.
#pragma once

#include "host/platform.h"

constexpr DWORD ProgressShownAfter = 2000;     // ms of a run before its window shows
constexpr DWORD ProgressStepTime = 100;        // ms between two looks at the clock, at most
constexpr unsigned ProgressLinesPerLook = 64;  // lines between two looks at the clock
constexpr size_t ProgressTextSize = 256;       // the window's text and the NUL

// One run's feedback; all of it is the run's own.
struct RunProgress {
    HANDLE file;                 // the file read, for how far it has been read; null for none
    DWORD fileSize;              // its length in bytes when known, else 0
    DWORD started;               // GetTickCount at the start
    DWORD lastLook;              // GetTickCount at the last look at the clock
    unsigned lines;              // lines since that look
    HWND window;                 // the progress window once it shows, else null
    HWND label;                  // its text
    bool busy;                   // StartProgress has shown the busy cursor
    HCURSOR previousCursor;      // the cursor before it
};

// Starts a run: false, and nothing changes, while another import or export
// runs; otherwise true.
bool BeginRun(RunProgress* run);

// From here on the run is busy: the busy cursor shows, and the clock runs
// for the window, which tells how far file has been read.
void StartProgress(RunProgress* run, HANDLE file);

// Told once for each line read: now and then looks at the clock, shows or
// updates the window, and lets the windows' painting through.
void StepRun(RunProgress* run);

// Ends the run: the window goes; once it was busy, the mouse clicks and keys
// given meanwhile are dropped and the cursor is put back.
void EndRun(RunProgress* run);

// Handles the messages posted to the thread's windows (not the clicks and
// keys, nor timers) for at most limit ms, or until none is left: what the
// contact list posted for each contact the run added, while it is small.
void HandlePostedMessages(DWORD limit);

// True while an import or an export runs.
bool RunInProgress();

// The window's text for how far the file has been read: a percentage of
// size, or the kilobytes read when size is 0.
void ProgressText(DWORD read, DWORD size, char* out, size_t outSize);
