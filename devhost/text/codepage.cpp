// The ANSI code page of each Windows locale, by its language.
#include "devhost/text/codepage.h"

namespace devhost {

// Splits lcid into the language in its low ten bits and the sublanguage in the six bits above. The
// sublanguage counts just for the languages in the switch; the others go by the table. 0419 gives
// language 19 and sublanguage 1, matches no case and gets 1251 from the table.
int AnsiCodePageOfLocale(unsigned lcid)
{
    unsigned language = lcid & 0x3FF, sublanguage = (lcid >> 10) & 0x3F;
    switch (language) {
    case 0x04:                   // Chinese: Taiwan, Hong Kong and Macau traditional
        // 0804 has sublanguage 2 and gives 936; 0404 has sublanguage 1 and gives 950.
        return sublanguage == 2 || sublanguage == 4 ? 936 : 950;
    case 0x1A:                   // Croatian, Serbian, Bosnian: Cyrillic or Latin script
        return sublanguage == 3 || sublanguage == 7 || sublanguage == 8 ? 1251 : 1250;
    case 0x2C:                   // Azeri
    case 0x43:                   // Uzbek
        return sublanguage == 2 ? 1251 : 1254;
    default:
        break;
    }
    struct Entry {
        unsigned language;
        int codePage;
    };
    static const Entry table[] = {
        {0x01, 1256}, {0x02, 1251}, {0x03, 1252}, {0x05, 1250}, {0x06, 1252}, {0x07, 1252}, {0x08, 1253},
        {0x09, 1252}, {0x0A, 1252}, {0x0B, 1252}, {0x0C, 1252}, {0x0D, 1255}, {0x0E, 1250}, {0x0F, 1252},
        {0x10, 1252}, {0x11, 932},  {0x12, 949},  {0x13, 1252}, {0x14, 1252}, {0x15, 1250}, {0x16, 1252},
        {0x18, 1250}, {0x19, 1251}, {0x1B, 1250}, {0x1C, 1250}, {0x1D, 1252}, {0x1E, 874},  {0x1F, 1254},
        {0x20, 1256}, {0x21, 1252}, {0x22, 1251}, {0x23, 1251}, {0x24, 1250}, {0x25, 1257}, {0x26, 1257},
        {0x27, 1257}, {0x29, 1256}, {0x2A, 1258}, {0x2D, 1252}, {0x2F, 1251}, {0x36, 1252}, {0x38, 1252},
        {0x3E, 1252}, {0x3F, 1251}, {0x40, 1251}, {0x41, 1252}, {0x44, 1251}, {0x50, 1251}, {0x56, 1252},
    };
    for (const Entry& e : table)
        if (e.language == language)
            return e.codePage;
    // Not a code page: the language pack's reader takes 0 as unknown and reads the texts in the
    // target code page instead.
    return 0;
}

}  // namespace devhost
