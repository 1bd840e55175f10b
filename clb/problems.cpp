// Numbered problem reports of a CLB import, with their cap.
#include "clb/problems.h"

#include <climits>

#include "host/format.h"
#include "host/link.h"

int LineProblemCount = 0;

constexpr size_t ProblemMessageSize = 256;   // at most 255 characters and the NUL

void (*LineProblemWatcher)(int lineNumber, LineProblemKind kind) = nullptr;

void ReportLineProblem(const char* text, int lineNumber, char captionFirst, char captionSecond, LineProblemKind kind)
{
    if (LineProblemWatcher != nullptr)
        LineProblemWatcher(lineNumber, kind);
    // A count that wrapped would show every box again after 2^32 problems.
    if (LineProblemCount < INT_MAX)
        ++LineProblemCount;
    if (LineProblemCount <= ClbShownProblems) {
        char message[ProblemMessageSize];
        FormatBounded(message, sizeof message, TranslateFormat("%s on line %d"), text ? text : "", lineNumber);
        char caption[3] = {captionFirst, captionSecond, '\0'};   // a NUL ends the caption early
        ShowMessage(message, caption);
    } else if (LineProblemCount == ClbShownProblems + 1) {
        ShowMessage(Translate("Too many errors, no more error messages will be shown."), Translate("Warning"));
    }
}

void ResetLineProblems()
{
    LineProblemCount = 0;
}
