// The CLB line reader; it reports the lines it drops through clb/problems.h.
#pragma once

#include "clb/problems.h"
#include "clb/record.h"
#include "host/platform.h"

// Results of ReadClbLine; any other value is the stopping byte of an
// "Invalid UIN" or "Error, too many characters" line, as a signed 8-bit
// number, 1 for a NUL byte, or ClbStopByteTwo.
constexpr int ClbGoodRecord = 0;         // the record holds a good line
constexpr int ClbEndOfFile = 2;          // nothing (more) to read; no record
constexpr int ClbEarlyLineBreak = 10;    // the LF came before the third ";"; line consumed
constexpr int ClbTooManySeparators = 59; // a fourth ";"; the rest of the line is unread
// The stopping byte 2, kept apart from ClbEndOfFile so that the import skips
// that line and goes on instead of ending there.
constexpr int ClbStopByteTwo = 0x102;

constexpr DWORD ClbInputSize = 16384;   // bytes an import asks of each read call

// A CLB file as the import reads it: one buffer shared by ReadClbLine and
// SkipRestOfLine, so that each goes on at the byte after the last one used,
// with a read call per ClbInputSize bytes instead of one per byte.
struct ClbInput {
    HANDLE file;
    DWORD capacity;              // bytes asked of each read call, 1 to ClbInputSize
    DWORD position;              // the next byte of bytes to use
    DWORD filled;                // bytes held in bytes
    bool ended;                  // a read gave no byte: end of file (or a failed read)
    char bytes[ClbInputSize];
};

// Asks for more bytes when all held ones are used; false at the end of the
// file, or when the read fails, which counts the same.
bool RefillClbInput(ClbInput* input);

// Takes the next byte; 0 at the end of the file or when the read fails.
inline int TakeClbByte(ClbInput* input, char* byte)
{
    if (input->position == input->filled && !RefillClbInput(input))
        return 0;
    *byte = input->bytes[input->position++];
    return 1;
}

// Starts reading file from where it stands; a UTF-8 byte-order mark there
// (EF BB BF, as text editors save) is passed over.
void OpenClbInput(ClbInput* input, HANDLE file);

// Reads one line into record and stops right after the byte that decides the
// result. Problems are reported with lineNumber.
int ReadClbLine(ClbRecord* record, ClbInput* input, int lineNumber);
// The same straight from the file, one byte per read call, so that the file
// itself stands right after that byte.
int ReadClbLine(ClbRecord* record, HANDLE file, int lineNumber);

// Whether the rest of the line is still unread after result, and is to be
// passed over with SkipRestOfLine before the next line: after every refused
// line but one whose LF the reader has already consumed.
inline bool ClbRestOfLineUnread(int result)
{
    return result != ClbGoodRecord && result != ClbEarlyLineBreak && result != ClbEndOfFile;
}

// Reads and drops bytes up to and including the next LF, or to the end of the file.
void SkipRestOfLine(ClbInput* input);
void SkipRestOfLine(HANDLE file);

// The number of the line after lineNumber; it stays at the largest int rather
// than wrap to a negative number in a file of more than 2^31 lines.
int NextLineNumber(int lineNumber);
