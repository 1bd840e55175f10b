// The CLB line reader: a state machine over one line's bytes.
#include "clb/reader.h"

#include <climits>

#include "host/link.h"

namespace {

// The state tells what an ordinary byte means and which length a ";" closes; how many ";" have
// come is counted apart, and that count decides at the LF whether the line is complete.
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

}  // namespace

// Overwrites the buffer from its start, so it may be called only once every held byte is used. The
// end is remembered in ended, and later calls do not touch the file.
bool RefillClbInput(ClbInput* input)
{
    if (input->ended)
        return false;
    DWORD got = 0;
    // got starts at 0, so a read that fails without setting it counts as the end of the file.
    ReadFile(input->file, input->bytes, input->capacity, &got, nullptr);
    if (got < 1 || got > input->capacity) {
        input->ended = true;
        return false;
    }
    input->position = 0;
    input->filled = got;
    return true;
}

namespace {

int ReadByte(ClbInput* input, char* byte)
{
    return TakeClbByte(input, byte);
}

// An input that asks for one byte at a time, so the file stands where the reader stops.
void OpenUnbuffered(ClbInput* input, HANDLE file)
{
    input->file = file;
    input->capacity = 1;
    input->position = input->filled = 0;
    input->ended = false;
}

// The byte itself is the result, sign included: 'a' gives 97 and 0xE9 gives -23, whether or not
// plain char is signed. Bytes 0 and 2 are given other values.
int StoppingByteResult(char byte)
{
    if (byte == 0)
        return 1;
    if (byte == 2)
        return ClbStopByteTwo;
    return static_cast<signed char>(byte);
}

void Report(TranslatedText message, int lineNumber, char previous, char current, LineProblemKind kind = LineRefused)
{
    ReportLineProblem(Translate(message), lineNumber, previous, current, kind);
}

}  // namespace

void OpenClbInput(ClbInput* input, HANDLE file)
{
    OpenUnbuffered(input, file);
    // Must come before the loop: with the capacity of 1 set above, the second read would ask for
    // no bytes and mark the input as ended.
    input->capacity = ClbInputSize;
    // A read may give fewer bytes than asked; the mark is looked for in the first three.
    while (input->filled < 3 && !input->ended) {
        DWORD got = 0;
        ReadFile(file, input->bytes + input->filled, input->capacity - input->filled, &got, nullptr);
        if (got < 1 || got > input->capacity - input->filled)
            input->ended = true;
        else
            input->filled += got;
    }
    static const char mark[3] = {'\xef', '\xbb', '\xbf'};
    // Without the mark position stays 0, so the bytes read to look for it are still handed out as
    // the first line's.
    if (input->filled >= 3 && input->bytes[0] == mark[0] && input->bytes[1] == mark[1] && input->bytes[2] == mark[2])
        input->position = 3;
}

int ReadClbLine(ClbRecord* record, HANDLE file, int lineNumber)
{
    // This input is dropped on return, which loses nothing only because it never reads ahead; a
    // larger capacity would swallow the start of the next line.
    ClbInput input;
    OpenUnbuffered(&input, file);
    return ReadClbLine(record, &input, lineNumber);
}

void SkipRestOfLine(HANDLE file)
{
    ClbInput input;
    OpenUnbuffered(&input, file);
    SkipRestOfLine(&input);
}

int NextLineNumber(int lineNumber)
{
    return lineNumber < INT_MAX ? lineNumber + 1 : INT_MAX;
}

// "Friends;123;Bob;" and its line end give the lengths 7, 3 and 3 and the text "Friends123Bob". An
// early line break has already used the LF, so skipping the rest then would drop the next line;
// the other refusals stop before it.
int ReadClbLine(ClbRecord* record, ClbInput* input, int lineNumber)
{
    record->groupLength = record->uinLength = record->nickLength = 0;
    int state = LineStart, separators = 0, fieldLength = 0, stored = 0;
    // Starting as LF, previous keeps a ";" at the line's start from passing for a doubled one.
    char previous = Lf, current;
    // For a last line without its LF: whether only CRs came after the third ";".
    bool onlyCrsSinceThird = false;

    if (!ReadByte(input, &current))
        return ClbEndOfFile;
    for (;;) {
        if (current == Lf) {
            if (separators == 3)
                return ClbGoodRecord;
            Report("Syntax error, early line break", lineNumber, previous, current);
            return ClbEarlyLineBreak;
        } else if (current == Cr) {
            state = AfterCr;
            // A CR is expected only after the third ";", directly or through other CRs. Elsewhere
            // it is warned of and reading goes on.
            if (!((previous == Cr || previous == ';') && separators == 3))
                Report("Warning, strange sequence", lineNumber, previous, current, LineWarning);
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
            // An empty nickname, as in "A;1;;", comes here and keeps the length 0 set at the
            // start.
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
                Report("Warning, strange character sequence", lineNumber, previous, current, LineWarning);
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
            // stored is not reset at a ";", so the limit holds for all fields together. Testing
            // before the write keeps the NUL at index ClbMaxFieldChars at most.
            if (stored == ClbMaxFieldChars) {
                Report("Error, too many characters", lineNumber, previous, current);
                return StoppingByteResult(current);
            }
            record->text[stored] = current;
            record->text[stored + 1] = '\0';
            ++fieldLength;
            ++stored;
        }
        // ";" is left out so that the third one does not clear the flag it has just set.
        if (current != Cr && current != ';')
            onlyCrsSinceThird = false;

        previous = current;
        if (!ReadByte(input, &current))
            break;
    }
    // A last line that ends with its third ";", or with CRs after it, is read
    // as the same line with its LF would be: an empty nickname included.
    if (separators == 3 && onlyCrsSinceThird)
        return ClbGoodRecord;
    // Any other last line cut off before its LF ends the file without a refusal, though record may
    // hold part of it.
    return ClbEndOfFile;
}

// The LF is used too, so the next read starts on a new line; the end of the input also stops it.
void SkipRestOfLine(ClbInput* input)
{
    char byte;
    while (ReadByte(input, &byte) && byte != Lf) {
    }
}
