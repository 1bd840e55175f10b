// Code pages as the user names them and reads their texts, over iconv.
#include "devhost/text/user_codepage.h"

#include <cstdio>

#include "devhost/text/iconv_converter.h"

namespace devhost {

namespace {

// Windows' own ANSI code pages, which it names windows-<number>.
bool IsWindowsCodePage(int cp)
{
    return (cp >= 1250 && cp <= 1258) || cp == 874;
}

// The offered code pages as examples for people: the default first, then
// the other ANSI ones, then the rest.
std::string OfferedExamples()
{
    // The defaults and other ANSI pages gather in one list and the rest in another, each in the
    // table's order. The result continues the "such as" of ParseCodePage's message.
    std::string ansi, others;
    auto add = [](std::string* to, const OfferedCodePage& c) {
        *to += (to->empty() ? "" : ", ") + std::to_string(c.number) + " (" + c.name + ")";
    };
    for (const OfferedCodePage& c : OfferedCodePages)
        if (c.number == DefaultCodePage)
            add(&ansi, c);
    for (const OfferedCodePage& c : OfferedCodePages)
        if (c.number != DefaultCodePage)
            add(IsWindowsCodePage(c.number) ? &ansi : &others, c);
    return others.empty() ? ansi : ansi + ", or of " + others;
}

// Every code page this program takes keeps ASCII as it is (CodePageUsable).
bool IsAscii(const std::string& text)
{
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0x80) != 0)
            return false;
    return true;
}

}  // namespace

// Gives the size of the text when all of it is valid, which is what EncodeCodePage compares with.
size_t FirstInvalidUtf8(const std::string& utf8)
{
    size_t at = 0;
    unsigned code;
    while (at < utf8.size()) {
        size_t n = Utf8Sequence(utf8, at, &code);
        if (n == 0)
            return at;
        at += n;
    }
    return at;
}

// Gives the length in bytes of the character at at, which must lie inside s, or 0 when no valid
// one starts there; *code is set only on success. Each following byte adds six bits: E2 82 AC goes
// from 0x2 through 0x82 to 0x20AC.
size_t Utf8Sequence(const std::string& s, size_t at, unsigned* code)
{
    unsigned char c = static_cast<unsigned char>(s[at]);
    size_t more;
    unsigned value;
    if (c < 0x80) {
        *code = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        value = c & 0x07;
    } else {
        // 80 to BF only continue a character, C0 and C1 could only spell ASCII in two bytes, and
        // F5 upwards would pass U+10FFFF.
        return 0;
    }
    // A character cut off by the end of the text is invalid, and the loop below must not read past
    // it.
    if (at + more >= s.size())
        return 0;
    for (size_t k = 1; k <= more; ++k) {
        unsigned char d = static_cast<unsigned char>(s[at + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (d & 0x3F);
    }
    // Refuses values spelled with more bytes than they need (E0 80 80), those above U+10FFFF, and
    // surrogates (ED A0 80 is U+D800). Two-byte forms need no check, since a lead of C2 already
    // gives at least 0x80.
    if ((more == 2 && value < 0x800) || (more == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return more + 1;
}

bool CodePageUsable(int cp)
{
    // iconv knows UTF-8 too, but a profile's texts are in an ANSI code page,
    // as the plug-in's "A" calls read them, and UTF-8 is none.
    if (cp <= 0 || cp > 65535 || cp == CodePageUtf8)
        return false;
    IconvConverter &decode = RunConverter("UTF-8", IconvName(cp)), &encode = RunConverter(IconvName(cp), "UTF-8");
    if (!decode.Usable() || !encode.Usable())
        return false;
    // Sends the characters 1 to 127 through the code page and back. They must come out as the same
    // bytes both ways, because DecodeCodePage and EncodeCodePage hand ASCII texts through without
    // converting them.
    std::string ascii;
    for (int c = 1; c < 0x80; ++c)
        ascii += static_cast<char>(c);
    std::string there, back;
    return encode.Convert(ascii, 0, &there) == ascii.size() && there == ascii &&
           decode.Convert(there, 0, &back) == there.size() && back == ascii;
}

std::string CodePageName(int cp)
{
    if (cp == CodePageUtf8)
        return "UTF-8";
    return (IsWindowsCodePage(cp) ? "windows-" : "CP") + std::to_string(cp);
}

std::string OfferedCodePageNumbers(const std::string& separator)
{
    std::string numbers;
    for (const OfferedCodePage& c : OfferedCodePages)
        numbers += (numbers.empty() ? "" : separator) + std::to_string(c.number);
    return numbers;
}

// Takes a bare number or one after "windows-" or "cp" in either case: "Windows-1251" loses its
// first eight characters and leaves "1251". *cp is set only on success, *error only on failure.
bool ParseCodePage(const std::string& text, int* cp, std::string* error)
{
    std::string digits = text;
    for (const char* prefix : {"windows-", "cp"}) {
        std::string p = prefix;
        // Strictly longer, so that a prefix with nothing after it stays and fails the digit check.
        if (digits.size() > p.size()) {
            std::string head = digits.substr(0, p.size());
            for (char& c : head)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (head == p)
                digits = digits.substr(p.size());
        }
    }
    // Five digits are enough for 65535, CodePageUsable's upper limit, and keep stoi from
    // overflowing, which would throw.
    bool number = !digits.empty() && digits.size() <= 5;
    for (char c : digits)
        number = number && c >= '0' && c <= '9';
    int value = number ? std::stoi(digits) : 0;
    if (!number || !CodePageUsable(value)) {
        *error = "\"" + text + "\" is not a code page that can be used: give the number of an ANSI code page, such "
                 "as " + OfferedExamples();
        return false;
    }
    *cp = value;
    return true;
}

std::string DecodeCodePage(const std::string& bytes, int cp, UndefinedByte undefined)
{
    if (IsAscii(bytes))
        return bytes;
    IconvConverter& decode = RunConverter("UTF-8", IconvName(cp));
    std::string out;
    size_t at = 0;
    while (at < bytes.size()) {
        at = decode.Usable() ? decode.Convert(bytes, at, &out) : at;
        if (at >= bytes.size())
            break;
        if (undefined == UndefinedByte::Replace) {
            out += "\xEF\xBF\xBD";
        } else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(bytes[at]));
            out += escape;
        }
        // Stepping over the byte is what ends the loop, as Convert would stop at it again.
        ++at;
    }
    return out;
}

bool EncodeCodePage(const std::string& utf8, int cp, std::string* out, std::string* error)
{
    // Checked first, so that a stop in the conversion below means a character the code page lacks,
    // and Utf8Sequence can decode it for the message.
    if (FirstInvalidUtf8(utf8) != utf8.size()) {
        *error = "the text is not valid UTF-8";
        return false;
    }
    if (IsAscii(utf8)) {
        *out = utf8;
        return true;
    }
    IconvConverter& encode = RunConverter(IconvName(cp), "UTF-8");
    std::string bytes;
    // Converts into a local string, so a failure halfway leaves *out untouched. An unusable
    // converter counts as stopping at 0, and the message then names the first character; there is
    // one, since an empty text has already returned as ASCII.
    size_t stop = encode.Usable() ? encode.Convert(utf8, 0, &bytes) : 0;
    if (stop < utf8.size() || !encode.Usable()) {
        unsigned code = 0;
        size_t n = Utf8Sequence(utf8, stop, &code);
        char name[16];
        snprintf(name, sizeof name, "U+%04X", code);
        *error = "the character \"" + utf8.substr(stop, n) + "\" (" + name + ") is not in the code page " +
                 std::to_string(cp) + " (" + CodePageName(cp) + ")";
        return false;
    }
    *out = bytes;
    return true;
}

}  // namespace devhost
