// The reader of CDB lines: the whole line is taken to its LF, then judged.
#include "clb/cdb_reader.h"

#include <cstring>

#include "host/link.h"

const char* const CdbProtocolNames[CdbProtocolCount] = {"ICQ", "JABBER", "MMP", "MSN"};

namespace {

constexpr char Cr = 13;
constexpr char Lf = 10;
constexpr int ProtocolField = 6;
constexpr int FlagField = 4;

bool AllDigits(const char* text, int length)
{
    if (length == 0)
        return false;
    for (int i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Whether the digits at text are the number 1, leading zeros and all.
bool IsOne(const char* text, int length)
{
    int i = 0;
    while (i < length - 1 && text[i] == '0')
        ++i;
    return i == length - 1 && text[i] == '1';
}

// A JID as the messenger's Jabber protocol takes one: not empty, and no
// space or control byte, which no address holds.
bool GoodJid(const char* text, int length)
{
    if (length == 0)
        return false;
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c == 0x7F)
            return false;
    }
    return true;
}

void Report(TranslatedText message, int lineNumber, char previous, char current)
{
    ReportLineProblem(Translate(message), lineNumber, previous, current);
}

}  // namespace

int CdbProtocolOf(const char* name, int length)
{
    for (int i = 0; i < CdbProtocolCount; ++i)
        if (static_cast<int>(strlen(CdbProtocolNames[i])) == length && memcmp(name, CdbProtocolNames[i], length) == 0)
            return i;
    return -1;
}

bool IsCdbLineShape(const char* line, int length)
{
    if (length == 0 || line[length - 1] != ';')
        return false;
    int separators = 0, lastStart = 0;
    for (int i = 0; i < length; ++i) {
        if (line[i] == Cr || line[i] == Lf)
            return false;
        if (line[i] != ';')
            continue;
        if (++separators == CdbFieldCount - 1)
            lastStart = i + 1;
    }
    return separators == CdbFieldCount && CdbProtocolOf(line + lastStart, length - 1 - lastStart) >= 0;
}

void CdbField(const CdbRecord& record, int i, char (&out)[ClbTextSize])
{
    int start = 0;
    for (int f = 0; f < i; ++f)
        start += record.fieldLength[f];
    CopyClbField(out, record.text + start, record.fieldLength[i]);
}

int ReadCdbLine(CdbRecord* record, ClbInput* input, int lineNumber)
{
    memset(record->fieldLength, 0, sizeof record->fieldLength);
    record->protocol = -1;
    record->apparentFlag = false;
    record->text[0] = '\0';

    int separators = 0, stored = 0, fieldStart = 0;
    char previous = Lf, current = '\0';
    bool crSeen = false;         // a CR came since the last other byte
    bool any = false;
    // The line's first problem, and the two bytes where it stood; the rest
    // of the line is still read, so that the next call starts a line.
    TranslatedText problem = nullptr;
    char problemFirst = '\0', problemSecond = '\0';
    auto fail = [&](TranslatedText text) {
        problem = text;
        problemFirst = previous;
        problemSecond = current;
    };

    for (;;) {
        if (!TakeClbByte(input, &current)) {
            current = '\0';
            break;
        }
        any = true;
        if (current == Lf)
            break;
        if (problem == nullptr) {
            if (current == Cr) {
                crSeen = true;
            } else if (crSeen) {
                // A CR ends a line only right before its LF.
                if (separators < CdbFieldCount)
                    fail(Translatable("Syntax error, early line break"));
                else
                    fail(Translatable("Syntax error, text after the seventh \";\""));
            } else if (current == ';') {
                if (separators == CdbFieldCount) {
                    fail(Translatable("Syntax error, too many \";\" characters"));
                } else {
                    record->fieldLength[separators++] = stored - fieldStart;
                    fieldStart = stored;
                }
            } else if (separators == CdbFieldCount) {
                fail(Translatable("Syntax error, text after the seventh \";\""));
            } else if (stored == ClbMaxFieldChars) {
                fail(Translatable("Error, too many characters"));
            } else {
                record->text[stored++] = current;
            }
        }
        previous = current;
    }
    if (!any)
        return CdbEndOfFile;
    record->text[stored] = '\0';
    if (problem == nullptr && stored == 0 && separators == 0)
        return CdbEmptyLine;
    if (problem == nullptr && separators < CdbFieldCount)
        fail(Translatable("Syntax error, early line break"));
    if (problem != nullptr) {
        Report(problem, lineNumber, problemFirst, problemSecond);
        return CdbRefusedLine;
    }

    const char* field[CdbFieldCount];
    for (int f = 0, start = 0; f < CdbFieldCount; start += record->fieldLength[f], ++f)
        field[f] = record->text + start;
    const int* length = record->fieldLength;
    record->protocol = CdbProtocolOf(field[ProtocolField], length[ProtocolField]);
    if (record->protocol < 0) {
        Report("Unknown protocol", lineNumber, ' ', ' ');
        return CdbRefusedLine;
    }
    // The group number and the constant are read and not used: groups are
    // made in the order they are met, as a CLB import makes them.
    for (int f = 3; f < ProtocolField; ++f) {
        if (!AllDigits(field[f], length[f])) {
            Report("Invalid number", lineNumber, ' ', ' ');
            return CdbRefusedLine;
        }
    }
    record->apparentFlag = IsOne(field[FlagField], length[FlagField]);
    // An ICQ number of other bytes than digits is refused as a CLB line's
    // is; an empty one, or one too big, is left to the UIN's own checks. A
    // minus sign may lead: the export writes a number of 2^31 and above as
    // the signed reading of its 32 bits, as the phone reads it.
    const char* uin = field[CdbIdField];
    int uinLength = length[CdbIdField];
    if (uinLength > 1 && uin[0] == '-') {
        ++uin;
        --uinLength;
    }
    if (record->protocol == CdbIcq && uinLength > 0 && !AllDigits(uin, uinLength)) {
        Report("Invalid UIN", lineNumber, ' ', ' ');
        return CdbRefusedLine;
    }
    if (record->protocol == CdbJabber && !GoodJid(field[CdbIdField], length[CdbIdField])) {
        Report("Invalid JID", lineNumber, ' ', ' ');
        return CdbRefusedLine;
    }
    return CdbGoodRecord;
}
