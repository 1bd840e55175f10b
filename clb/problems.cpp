// Numbered problem reports of a CLB import, with their cap.
#include "clb/problems.h"

#include <climits>
#include <cstdio>

#include "host/format.h"
#include "host/link.h"

int LineProblemCount = 0;

constexpr size_t ProblemMessageSize = 256;   // at most 255 characters and the NUL
constexpr size_t CaptionSize = 16;           // "0x1F 0x1F" at most, and the NUL
constexpr size_t ShownByteSize = 5;          // "0x1F" and the NUL

namespace {

// A caption byte as the box shows it, into shown: a control byte by its name
// (a box draws it as an empty square), any other byte as itself. Returns 1
// for a name.
int ShowByte(unsigned char byte, char (&shown)[ShownByteSize])
{
    const char* name = byte == '\r' ? "CR" : byte == '\n' ? "LF" : byte == '\t' ? "TAB" : nullptr;
    if (name != nullptr)
        snprintf(shown, sizeof shown, "%s", name);
    else if (byte < 0x20 || byte == 0x7F)
        snprintf(shown, sizeof shown, "0x%02X", byte);
    else {
        shown[0] = static_cast<char>(byte);
        shown[1] = '\0';
        return 0;
    }
    return 1;
}

// The caption of a problem box: the byte before the problem and the byte at it.
void MakeProblemCaption(char* caption, size_t captionSize, char first, char second)
{
    char a[ShownByteSize] = "", b[ShownByteSize] = "";
    int named = 0;
    if (first != '\0') {
        named += ShowByte(static_cast<unsigned char>(first), a);
        if (second != '\0')
            named += ShowByte(static_cast<unsigned char>(second), b);
    }
    // Two plain bytes stay side by side, as they stand in the file; a name
    // needs a space to be told from the bytes of its letters.
    snprintf(caption, captionSize, "%s%s%s", a, named != 0 && b[0] != '\0' ? " " : "", b);
}

}  // namespace

void (*LineProblemWatcher)(int lineNumber, LineProblemKind kind) = nullptr;

void ReportLineProblem(const char* text, int lineNumber, char captionFirst, char captionSecond, LineProblemKind kind)
{
    if (LineProblemWatcher != nullptr)
        LineProblemWatcher(lineNumber, kind);
    // The count stops at the largest int rather than overflow past 2^31 - 1
    // problems, which would turn it negative and show the boxes again.
    if (LineProblemCount < INT_MAX)
        ++LineProblemCount;
    if (LineProblemCount <= ClbShownProblems) {
        char message[ProblemMessageSize];
        FormatBounded(message, sizeof message, TranslateFormat("%s on line %d"), text ? text : "", lineNumber);
        char caption[CaptionSize];
        MakeProblemCaption(caption, sizeof caption, captionFirst, captionSecond);
        ShowMessage(message, caption);
    } else if (LineProblemCount == ClbShownProblems + 1) {
        ShowMessage(Translate("Too many errors, no more error messages will be shown."), Translate("Warning"));
    }
}

void ResetLineProblems()
{
    LineProblemCount = 0;
}
