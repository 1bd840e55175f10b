// The import of a CDB list: an ICQ line is made as the CLB line of the same
// group, UIN and nickname is, a Jabber line as a contact of that protocol.
#include "import/cdb_import.h"

#include <cstdio>
#include <cstring>

#include "clb/cdb_reader.h"
#include "clb/problems.h"
#include "host/format.h"
#include "host/link.h"
#include "host/name_conversion.h"
#include "host/names.h"
#include "host/run_report.h"
#include "import/contacts.h"
#include "import/jabber.h"

namespace {

// The value of "ICQ"/"ApparentMode" that the export writes as the flag "1".
constexpr WORD ApparentModeFlagged = 40072;

constexpr size_t UinTextSize = 16;   // "4294967295" and the NUL, with room

// The UIN field of an ICQ line as a CLB line holds it: its digits, or for
// the signed text the export writes of a number of 2^31 and above ("-N"),
// the digits of that number. False for a signed text of no such number.
bool UnsignedUinText(const char* field, int length, char (&out)[UinTextSize], int* outLength)
{
    if (length == 0 || field[0] != '-') {
        *outLength = -1;
        return true;
    }
    unsigned long long value = 0;
    for (int i = 1; i < length; ++i) {
        value = value * 10 + static_cast<unsigned>(field[i] - '0');
        if (value > 0x80000000ull)
            return false;
    }
    if (value == 0)
        return false;
    *outLength = snprintf(out, sizeof out, "%llu", 0x100000000ull - value);
    return true;
}

// The CLB record of an ICQ line: its group (none when empty, as the export
// writes a contact in no group), UIN and nickname. False when the UIN is a
// signed text of no ICQ number.
bool MakeClbRecord(const CdbRecord& line, ClbRecord* record)
{
    const char* group = line.text;
    int groupLength = line.fieldLength[CdbGroupField];
    // A group of no text (a NUL ends a field's text) is no group either.
    if (groupLength == 0 || group[0] == '\0') {
        group = ClbNoGroup;
        groupLength = static_cast<int>(strlen(ClbNoGroup));
    }
    const char* uin = line.text + line.fieldLength[CdbGroupField];
    int uinLength = line.fieldLength[CdbIdField];
    const char* nick = uin + uinLength;
    int nickLength = line.fieldLength[CdbNickField];
    char unsignedUin[UinTextSize];
    int unsignedLength = -1;
    if (!UnsignedUinText(uin, uinLength, unsignedUin, &unsignedLength))
        return false;
    if (unsignedLength >= 0) {
        uin = unsignedUin;
        uinLength = unsignedLength;
    }
    // Seven fields hold at most ClbMaxFieldChars characters; "General" in
    // place of an empty group, or a longer UIN, may add a few to the three.
    int total = groupLength + uinLength + nickLength;
    if (total > ClbMaxFieldChars)
        nickLength -= total - ClbMaxFieldChars;
    memcpy(record->text, group, groupLength);
    memcpy(record->text + groupLength, uin, uinLength);
    memcpy(record->text + groupLength + uinLength, nick, nickLength);
    record->text[groupLength + uinLength + nickLength] = '\0';
    record->groupLength = groupLength;
    record->uinLength = uinLength;
    record->nickLength = nickLength;
    return true;
}

int AddIcqLine(const CdbRecord& line, int lineNumber)
{
    ClbRecord record;
    if (!MakeClbRecord(line, &record)) {
        ReportLineProblem(Translate("Invalid UIN"), lineNumber, ' ', ' ');
        return 0;
    }
    if (AddRecord(record, lineNumber) == 0)
        return 0;
    DWORD uin = 0;
    HANDLE contact = line.apparentFlag && ClbUin(record, &uin) == ClbUinGood ? FindContactByUin(uin) : nullptr;
    if (contact != nullptr) {
        DBVARIANT value = {};
        value.type = DbvtWord;
        value.wordValue = ApparentModeFlagged;
        WriteSetting(contact, IcqModule, ApparentModeSetting, value);
    }
    return 1;
}

}  // namespace

void ImportCdbLines(ClbInput* input, CdbImportCounts* counts)
{
    memset(counts, 0, sizeof *counts);
    counts->cdbList = true;
    JabberLookupsHolder jids;
    CdbRecord line;
    char group[ClbTextSize], id[ClbTextSize], nick[ClbTextSize];
    for (int lineNumber = 1, result; (result = ReadCdbLine(&line, input, lineNumber)) != CdbEndOfFile;
         lineNumber = NextLineNumber(lineNumber)) {
        if (result != CdbGoodRecord)
            continue;
        switch (line.protocol) {
        case CdbIcq:
            counts->imported += AddIcqLine(line, lineNumber);
            break;
        case CdbJabber:
            CdbField(line, CdbGroupField, group);
            CdbField(line, CdbIdField, id);
            CdbField(line, CdbNickField, nick);
            switch (AddJabberContact(&jids, group, id, nick)) {
            case JabberCreated:
                ++counts->imported;
                ++counts->jabberImported;
                break;
            case JabberInvalidName:
                CountInvalidLine();
                ReportLineProblem(Translate("Characters not valid in the file's code page"), lineNumber, ' ', ' ');
                break;
            default:
                break;
            }
            break;
        case CdbMmp:
            ++counts->mmpLines;
            break;
        default:
            ++counts->msnLines;
            break;
        }
    }
}

void AddPassedOverLine(char* summary, size_t summarySize, const CdbImportCounts& counts)
{
    int passed = counts.mmpLines + counts.msnLines;
    if (passed == 0)
        return;
    size_t used = strlen(summary);
    if (used + 1 >= summarySize)
        return;
    summary[used] = '\n';
    FormatBounded(summary + used + 1, summarySize - used - 1,
                  TranslateFormat(passed == 1 ? "%d line of another protocol passed over: %d MMP, %d MSN"
                                              : "%d lines of other protocols passed over: %d MMP, %d MSN"),
                  passed, counts.mmpLines, counts.msnLines);
}

void ReportCdbCounts(const CdbImportCounts& counts)
{
    if (!counts.cdbList)
        return;
    ReportRun(RunJabberImported, counts.jabberImported);
    ReportRun(RunProtocolsPassedOver, counts.mmpLines, counts.msnLines);
}
