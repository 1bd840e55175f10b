// The numbered problem reports of a CLB import, shown up to a cap.
#pragma once

constexpr int ClbShownProblems = 19;   // reports shown before the notice

// Problems reported since the plug-in was loaded, by every import together:
// once the cap is reached, a later import shows no more until the next load.
// It stops at the largest int.
extern int LineProblemCount;

// What a report says of its line.
enum LineProblemKind {
    LineRefused,                 // the line is not imported
    LineWarning,                 // the line goes on, and may still be imported
};

// Told of every report before its message box, also of those the cap keeps
// from showing; null unless a host that links the plug-in in (the stand-in's
// command line) wants to know which lines were refused. The DLL never sets it.
extern void (*LineProblemWatcher)(int lineNumber, LineProblemKind kind);

// Shows "<text> on line <lineNumber>" with the two caption characters, up
// to ClbShownProblems times; the next call shows the notice, later ones nothing.
// A control byte of the caption shows by its name (CR, LF, TAB, else 0x..)
// and set off by a space ("e LF", "CR LF"), two other bytes as they are
// ("2a"); a NUL ends the caption.
void ReportLineProblem(const char* text, int lineNumber, char captionFirst, char captionSecond,
                       LineProblemKind kind = LineRefused);

// Starts the count again, as a new load of the plug-in does: for a process
// that loads it more than once (the tests, the fuzz targets).
void ResetLineProblems();
