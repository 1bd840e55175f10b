// The reader of the phone's contact list (contacts.cdb): one line of seven
// fields, each ended by ";": group, UIN or JID, nickname, group number,
// apparent-mode flag, a constant and the protocol's name.
#pragma once

#include "clb/problems.h"
#include "clb/reader.h"
#include "clb/record.h"

constexpr int CdbFieldCount = 7;

// The protocols a CDB line may name, by their index in CdbProtocolNames.
enum CdbProtocol {
    CdbIcq = 0,
    CdbJabber = 1,
    CdbMmp = 2,
    CdbMsn = 3,
    CdbProtocolCount = 4,
};
extern const char* const CdbProtocolNames[CdbProtocolCount];

// The index in CdbProtocolNames of the length bytes at name, or -1 when it
// names none of them (letter case counts: the phone writes capitals).
int CdbProtocolOf(const char* name, int length);

// Whether the bytes of one line, its line end left off, are seven fields
// each ended by ";" whose seventh names a protocol: what makes a file a CDB
// list. The other fields are not judged here.
bool IsCdbLineShape(const char* line, int length);

// One good CDB line. Its fields stand back to back in text, without their
// ";", each a length of fieldLength.
struct CdbRecord {
    int fieldLength[CdbFieldCount];
    int protocol;                // a CdbProtocol
    bool apparentFlag;           // the flag field is the number 1
    char text[ClbTextSize];      // every field character of the line, then a NUL
};

// Field i of record as a C text (a NUL among its bytes ends it).
void CdbField(const CdbRecord& record, int i, char (&out)[ClbTextSize]);

// The fields by their meaning.
constexpr int CdbGroupField = 0;
constexpr int CdbIdField = 1;
constexpr int CdbNickField = 2;

// Results of ReadCdbLine. Every result but CdbEndOfFile leaves the input
// right after the line's LF.
constexpr int CdbGoodRecord = 0;     // record holds a good line
constexpr int CdbRefusedLine = 1;    // not a CDB line; its problem was reported
constexpr int CdbEndOfFile = ClbEndOfFile;   // nothing (more) to read
constexpr int CdbEmptyLine = 3;      // a line of no bytes but its line end

// Reads one line of a CDB list and judges it: its shape, the numbers of the
// fourth to sixth fields, the protocol's name, and the identifier as that
// protocol's (an ICQ number of digits, a JID with no space or control
// byte). A line that fails is reported with lineNumber, once.
int ReadCdbLine(CdbRecord* record, ClbInput* input, int lineNumber);
