// The CLB line reader: a state machine over one line's bytes.
#include "clb/reader.h"

#include "host/link.h"

namespace {

enum ReaderState {
    LineStart = 0,   // no field character yet
    InGroup = 1,
    UinExpected = 2, // after the group's ";"
    InUin = 3,
    NickExpected = 4,// after the UIN's ";"
    InNick = 5,
    AfterNick = 6,   // after the nickname's ";"
    AfterCr = 7,     // a CR has been read
};

constexpr char Cr = 13;
constexpr char Lf = 10;

// Reads one byte; 0 at the end of the file or when the read fails.
int ReadByte(HANDLE file, char* byte)
{
    DWORD got = 0;
    ReadFile(file, byte, 1, &got, nullptr);
    return got >= 1 ? 1 : 0;
}

int StoppingByteResult(char byte)
{
    if (byte == 0)
        return 1;
    if (byte == 2)
        return ClbStopByteTwo;
    return static_cast<signed char>(byte);
}

void Report(const char* message, int lineNumber, char previous, char current)
{
    ReportLineProblem(Translate(message), lineNumber, previous, current);
}

}  // namespace

int ReadClbLine(ClbRecord* record, HANDLE file, int lineNumber)
{
    record->groupLength = record->uinLength = record->nickLength = 0;
    int state = LineStart, separators = 0, fieldLength = 0, stored = 0;
    char previous = Lf, current;
    // For a last line that ends in CRs without its LF: whether only CRs came
    // after the third ";", and the state before the first of them.
    bool onlyCrsSinceThird = false;
    int stateBeforeCrs = LineStart;

    if (!ReadByte(file, &current))
        return ClbEndOfFile;
    for (;;) {
        if (current == Lf) {
            if (separators == 3)
                return ClbGoodRecord;
            Report("Syntax error, early line break", lineNumber, previous, current);
            return ClbEarlyLineBreak;
        } else if (current == Cr) {
            if (previous != Cr)
                stateBeforeCrs = state;
            state = AfterCr;
            if (!((previous == Cr || previous == ';') && separators == 3))
                Report("Warning, strange sequence", lineNumber, previous, current);
        } else if (current == ';') {
            switch (state) {
            case InGroup:
                record->groupLength = fieldLength;
                fieldLength = 0;
                state = UinExpected;
                break;
            case InUin:
                record->uinLength = fieldLength;
                fieldLength = 0;
                state = NickExpected;
                break;
            case InNick:
                record->nickLength = fieldLength;
                fieldLength = 0;
                state = AfterNick;
                break;
            default:
                break;
            }
            if (++separators > 3) {
                Report("Syntax error, too many \";\" characters", lineNumber, previous, current);
                return ClbTooManySeparators;
            }
            if (separators == 3)
                onlyCrsSinceThird = true;
            if (previous == Cr || previous == ';')
                Report("Warning, strange character sequence", lineNumber, previous, current);
        } else {
            bool digit = current >= '0' && current <= '9';
            switch (state) {
            case LineStart:
                state = InGroup;
                break;
            case UinExpected:
            case InUin:
                if (!digit) {
                    Report("Invalid UIN", lineNumber, previous, current);
                    return StoppingByteResult(current);
                }
                state = InUin;
                break;
            case NickExpected:
                state = InNick;
                break;
            default:
                break;
            }
            if (stored == ClbMaxFieldChars) {
                Report("Error, too many characters", lineNumber, previous, current);
                return StoppingByteResult(current);
            }
            record->text[stored] = current;
            record->text[stored + 1] = '\0';
            ++fieldLength;
            ++stored;
        }
        if (current != Cr && current != ';')
            onlyCrsSinceThird = false;

        previous = current;
        if (!ReadByte(file, &current))
            break;
    }
    if (state == AfterNick && previous == ';')
        return ClbGoodRecord;
    // The same line with CRs between its third ";" and the end of the file.
    if (state == AfterCr && separators == 3 && onlyCrsSinceThird && stateBeforeCrs == AfterNick)
        return ClbGoodRecord;
    return ClbEndOfFile;
}

void SkipRestOfLine(HANDLE file)
{
    char byte;
    while (ReadByte(file, &byte) && byte != Lf) {
    }
}
