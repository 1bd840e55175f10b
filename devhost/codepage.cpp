// The ANSI code page of each Windows locale, by its language.
#include "devhost/codepage.h"

namespace devhost {

// Finds the ANSI code page of a locale and converts text between UTF-8, UTF-16 bytes and a code
// page. The locale lookup stands alone. The two UTF-16 converters are strict: they clear the
// output, stop with false at the first malformed character and leave in the output what came
// before it. LossyFromUtf8 builds on ConvertCodePage instead and puts a question mark where that
// fails.
int AnsiCodePageOfLocale(unsigned lcid)
{
    // The low ten bits are the language, the next six the sublanguage: 0x0C1A splits into 0x1A and
    // 3, which gives 1251.
    unsigned language = lcid & 0x3FF, sublanguage = (lcid >> 10) & 0x3F;
    switch (language) {
    case 0x04:                   // Chinese: Taiwan, Hong Kong and Macau traditional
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
    return 0;
}

}  // namespace devhost

namespace devhost {

bool Utf16FromUtf8(const std::string& utf8, std::string* utf16)
{
    utf16->clear();
    auto put = [utf16](unsigned long unit) {
        *utf16 += static_cast<char>(unit & 0xFF);
        *utf16 += static_cast<char>(unit >> 8);
    };
    const unsigned char* in = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t at = 0; at < utf8.size();) {
        unsigned lead = in[at];
        // The lead byte tells the length; 0 marks a continuation byte or one from 0xF8 up, neither
        // of which can start a character.
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || at + length > utf8.size())
            return false;
        // Keeps the lead byte's payload bits: for E2 82 AC the mask is 0x0F, and 2, 0x02 and 0x2C
        // join to 0x20AC.
        unsigned long code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t i = 1; i < length; ++i) {
            if ((in[at + i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (in[at + i] & 0x3F);
        }
        // The least code that needs each length, so that overlong forms are refused: C0 80 decodes
        // to 0, below 0x80.
        static const unsigned long least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
            // 0xD83D and 0xDE00.
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
        at += length;
    }
    return true;
}

bool Utf8FromUtf16(const std::string& utf16, std::string* utf8)
{
    utf8->clear();
    auto unit = [&utf16](size_t i) {
        // Through unsigned char first, as a signed char of 0x80 or more would set all the higher
        // bits too.
        return static_cast<unsigned long>(static_cast<unsigned char>(utf16[2 * i])) |
               (static_cast<unsigned long>(static_cast<unsigned char>(utf16[2 * i + 1])) << 8);
    };
    size_t units = utf16.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        unsigned long code = unit(i);
        // The test of i + 1 keeps a high surrogate at the very end from reading past the text; it
        // then counts as lone.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            return false;
        }
        if (code < 0x80) {
            *utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            *utf8 += static_cast<char>(0xC0 | (code >> 6));
            *utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *utf8 += static_cast<char>(0xE0 | (code >> 12));
            *utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *utf8 += static_cast<char>(0xF0 | (code >> 18));
            *utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

std::string LossyFromUtf8(const std::string& utf8, int codePage)
{
    std::string out;
    // The whole text at once is enough unless some character fails; only then is it taken apart.
    if (ConvertCodePage(utf8, CodePageUtf8, codePage, &out))
        return out;
    // The failed conversion may have left something in out.
    out.clear();
    for (size_t at = 0; at < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[at]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::string one;
        if (at + length <= utf8.size() && ConvertCodePage(utf8.substr(at, length), CodePageUtf8, codePage, &one)) {
            out += one;
            at += length;
        } else {
            out += '?';
            // A lead byte with its full length present is passed over whole, for one question
            // mark. A stray or cut-off byte costs one mark and one step, so E2 82 at the end gives
            // two.
            at += lead >= 0xC0 && at + length <= utf8.size() ? length : 1;
        }
    }
    return out;
}

}  // namespace devhost
