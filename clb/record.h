// One line of a CLB file as the reader leaves it: its three fields, and the
// rules that judge them, for every reader of the format (the import, the
// stand-in's command line, the tests and the fuzz targets).
#pragma once

#include "host/link.h"
#include "host/platform.h"

constexpr int ClbMaxFieldChars = 500;                // field characters a line may carry
constexpr int ClbTextSize = ClbMaxFieldChars + 1;    // and the NUL after them
constexpr char ClbNoGroup[] = "General";             // the group field of a contact in no group
// The nickname of a contact that has none, as the export writes it (through
// the language pack) and the import takes it: no nickname stored.
inline constexpr const char* ClbUnknownNick = Translatable("Unknown");

constexpr int ClbMaxUinDigits = 10;                  // the digits of the largest UIN
constexpr DWORD ClbMaxUin = 0xFFFFFFFF;              // the largest UIN: what a double word holds

// One line as read. The fields are found by the lengths alone: the group is the
// first groupLength characters of text, the UIN the next uinLength, the
// nickname the next nickLength.
struct ClbRecord {
    int groupLength;             // 0 until the group field ends
    int uinLength;               // 0 until the UIN field ends
    int nickLength;              // 0 until the nickname field ends
    char text[ClbTextSize];      // every field character of the line, then a NUL
};

// Copies count characters of text as a C text: a NUL among them ends it.
inline void CopyClbField(char (&out)[ClbTextSize], const char* text, int count)
{
    int n = 0;
    while (n < count && text[n] != '\0') {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
}

// The three fields of record as C texts. A field may run up to the line's
// limit, so each buffer holds a whole record.
inline void ClbGroup(const ClbRecord& record, char (&out)[ClbTextSize])
{
    CopyClbField(out, record.text, record.groupLength);
}
inline void ClbUinText(const ClbRecord& record, char (&out)[ClbTextSize])
{
    CopyClbField(out, record.text + record.groupLength, record.uinLength);
}
inline void ClbNick(const ClbRecord& record, char (&out)[ClbTextSize])
{
    CopyClbField(out, record.text + record.groupLength + record.uinLength, record.nickLength);
}

// Results of ClbUin.
constexpr int ClbUinGood = 0;        // *uin holds the number
constexpr int ClbUinTooLong = 1;     // more than ClbMaxUinDigits digits, or past ClbMaxUin
constexpr int ClbUinZero = 2;        // 0, which is no ICQ number

// The UIN of a good record. The reader has refused a line whose UIN holds
// anything but digits; the number must also fit a double word, and no ICQ
// number is 0 (it would match every contact without a UIN).
inline int ClbUin(const ClbRecord& record, DWORD* uin)
{
    if (record.uinLength > ClbMaxUinDigits)
        return ClbUinTooLong;
    char uinText[ClbTextSize];
    ClbUinText(record, uinText);
    unsigned long long number = 0;
    for (const char* p = uinText; *p != '\0'; ++p)
        number = number * 10 + static_cast<unsigned>(*p - '0');
    // Ten digits can exceed 32 bits; such a number would otherwise become another UIN.
    if (number > ClbMaxUin)
        return ClbUinTooLong;
    if (number == 0)
        return ClbUinZero;
    *uin = static_cast<DWORD>(number);
    return ClbUinGood;
}
