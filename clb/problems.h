// The numbered problem reports of a CLB import, shown up to a cap.
#pragma once

constexpr int ClbShownProblems = 19;   // reports shown before the notice

// Problems reported since the plug-in was loaded, or since ResetLineProblems;
// it stops at the largest int.
extern int LineProblemCount;

// Shows "<text> on line <lineNumber>" with the two caption characters, up
// to ClbShownProblems times; the next call shows the notice, later ones nothing.
void ReportLineProblem(const char* text, int lineNumber, char captionFirst, char captionSecond);

// Starts the count again; each import calls it so that it shows its own first problems.
void ResetLineProblems();
