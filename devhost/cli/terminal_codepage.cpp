// Code page conversion of the command line, over the C library's iconv.
#include "devhost/cli/terminal_codepage.h"

#include <cerrno>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

#include "devhost/text/iconv_converter.h"

namespace quorbel_cli {

namespace {

using devhost::IconvConverter;
using devhost::RunConverter;

// Process-wide and unguarded: it holds DefaultCodePage until SetRunCodePage replaces it. The
// conversions below do not consult it; they take their code page as an argument, so a caller that
// means the run's code page passes RunCodePage().
int runCodePage = DefaultCodePage;

// Gives the spelling handed to iconv, not the one shown to people: 1251 is "CP1251" here and
// "windows-1251" from CodePageName.
std::string IconvName(int cp)
{
    return "CP" + std::to_string(cp);
}

// Every code page this program takes keeps ASCII as it is (CodePageUsable).
bool IsAscii(const std::string& text)
{
    // A set high bit is what marks a byte as not ASCII. An empty text counts as ASCII, so the
    // callers hand it back without a converter.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0x80) != 0)
            return false;
    return true;
}

// The position of the first byte of utf8 that is not part of a valid UTF-8
// sequence; utf8.size() when there is none.
size_t FirstInvalidUtf8(const std::string& utf8)
{
    size_t at = 0;
    unsigned code;
    while (at < utf8.size()) {
        // The code point is dropped; just the length matters, to step over a whole sequence. For
        // "a" followed by a lone C3 the result is 1, since the sequence at 1 is cut off.
        size_t n = Utf8Sequence(utf8, at, &code);
        if (n == 0)
            return at;
        at += n;
    }
    return at;
}

bool IsUtf8Name(const std::string& encoding)
{
    // Dashes and underscores are dropped and letters raised, so "utf-8", "UTF_8" and "utf8" all
    // compare equal to "UTF8".
    std::string e;
    for (char c : encoding)
        if (c != '-' && c != '_')
            e += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return e == "UTF8";
}

}  // namespace

size_t Utf8Sequence(const std::string& s, size_t at, unsigned* code)
{
    // The caller must pass at < s.size(); the position is not checked here.
    unsigned char c = static_cast<unsigned char>(s[at]);
    size_t more;
    unsigned value;
    if (c < 0x80) {
        *code = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // C0 and C1 are left out because they could begin nothing but overlong forms, and the last
        // range ends at F4 because F5 and up would pass U+10FFFF.
        more = 1;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        value = c & 0x07;
    } else {
        return 0;
    }
    // at + more is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text is refused before its bytes are read.
    if (at + more >= s.size())
        return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (size_t k = 1; k <= more; ++k) {
        unsigned char d = static_cast<unsigned char>(s[at + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (d & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0 (overlong), ED A0 80 gives
    // 0xD800 (a surrogate), F4 90 80 80 gives 0x110000. *code is written only after this test.
    if ((more == 2 && value < 0x800) || (more == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return more + 1;
}

bool CodePageUsable(int cp)
{
    if (cp <= 0 || cp > 65535)
        return false;
    IconvConverter &decode = RunConverter("UTF-8", IconvName(cp)), &encode = RunConverter(IconvName(cp), "UTF-8");
    if (!decode.Usable() || !encode.Usable())
        return false;
    std::string ascii;
    // NUL is left out; the bytes 1 to 0x7F make the probe text.
    for (int c = 1; c < 0x80; ++c)
        ascii += static_cast<char>(c);
    std::string there, back;
    // Convert returns where it stopped, so both directions must take the whole probe and give it
    // back byte for byte. The ASCII shortcuts in DecodeCodePage and EncodeCodePage rest on this.
    return encode.Convert(ascii, 0, &there) == ascii.size() && there == ascii &&
           decode.Convert(there, 0, &back) == there.size() && back == ascii;
}

std::string CodePageName(int cp)
{
    bool windows = (cp >= 1250 && cp <= 1258) || cp == 874;
    return (windows ? "windows-" : "CP") + std::to_string(cp);
}

bool ParseCodePage(const std::string& text, int* cp, std::string* error)
{
    std::string digits = text;
    // The size test is strict, so a bare "cp" keeps its letters and fails the digit test below.
    // "CP1251" is too short for "windows-", then loses "cp" and leaves "1251".
    for (const char* prefix : {"windows-", "cp"}) {
        std::string p = prefix;
        if (digits.size() > p.size()) {
            std::string head = digits.substr(0, p.size());
            for (char& c : head)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (head == p)
                digits = digits.substr(p.size());
        }
    }
    // Five digits at most keep std::stoi within an int; 99999 passes here and is refused by the
    // range test of CodePageUsable.
    bool number = !digits.empty() && digits.size() <= 5;
    for (char c : digits)
        number = number && c >= '0' && c <= '9';
    int value = number ? std::stoi(digits) : 0;
    if (!number || !CodePageUsable(value)) {
        *error = "\"" + text + "\" is not a code page that can be used: give the number of an ANSI code page, such "
                 "as 1252 (Western European), 1250 (Central European), 1251 (Cyrillic), 1253 (Greek), 1254 "
                 "(Turkish), 1257 (Baltic), or of 866 (DOS Cyrillic)";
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
        // Convert appends what it can and returns the position of the byte that stopped it.
        // Without a usable converter at stays put, and each byte is written as undefined.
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
        // Steps over the one byte just shown, so decoding resumes after it and the loop ends.
        ++at;
    }
    return out;
}

bool EncodeCodePage(const std::string& utf8, int cp, std::string* out, std::string* error)
{
    // Checked first, so that a later stop means a character the code page lacks and Utf8Sequence
    // can read it for the message.
    if (FirstInvalidUtf8(utf8) != utf8.size()) {
        *error = "the text is not valid UTF-8";
        return false;
    }
    if (IsAscii(utf8)) {
        *out = utf8;
        return true;
    }
    IconvConverter& encode = RunConverter(IconvName(cp), "UTF-8");
    // Collected apart from *out, which must stay unchanged when the conversion stops midway.
    std::string bytes;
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

const std::string& TerminalEncoding()
{
    // Worked out once, on the first call; a later change of the locale variables is not seen.
    // newlocale with "" reads the environment without changing the program's own locale.
    static const std::string encoding = [] {
        std::string name = "UTF-8";
        locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (locale != static_cast<locale_t>(0)) {
            const char* set = nl_langinfo_l(CODESET, locale);
            // ANSI_X3.4-1968 is glibc's name for ASCII. The name is copied before freelocale,
            // since the string belongs to the locale.
            if (set != nullptr && *set != '\0' && std::string(set) != "ANSI_X3.4-1968" && std::string(set) != "ASCII")
                name = set;
            freelocale(locale);
        }
        return name;
    }();
    return encoding;
}

std::string ToTerminal(const std::string& utf8)
{
    if (IsUtf8Name(TerminalEncoding()))
        return utf8;
    IconvConverter& encode = RunConverter(TerminalEncoding(), "UTF-8");
    if (!encode.Usable())
        return utf8;
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        at = encode.Convert(utf8, at, &out);
        if (at >= utf8.size())
            break;
        unsigned code;
        size_t n = Utf8Sequence(utf8, at, &code);
        out += '?';
        // A whole sequence is skipped, so one character gives one "?" and not one for each of its
        // bytes; an invalid byte is skipped alone.
        at += n == 0 ? 1 : n;
    }
    return out;
}

bool FromTerminal(const std::string& text, std::string* utf8, std::string* error)
{
    if (IsUtf8Name(TerminalEncoding())) {
        if (FirstInvalidUtf8(text) != text.size()) {
            *error = "it is not valid UTF-8, the terminal's encoding";
            return false;
        }
        *utf8 = text;
        return true;
    }
    IconvConverter& decode = RunConverter("UTF-8", TerminalEncoding());
    std::string out;
    // Unlike ToTerminal, this accepts no partial result: a stop anywhere refuses the text and
    // leaves *utf8 as it was.
    if (!decode.Usable() || decode.Convert(text, 0, &out) != text.size()) {
        *error = "it is not valid " + TerminalEncoding() + ", the terminal's encoding";
        return false;
    }
    *utf8 = out;
    return true;
}

int RunCodePage()
{
    return runCodePage;
}

void SetRunCodePage(int cp)
{
    // Stored without a check; whether the code page can be used is for ParseCodePage or
    // CodePageUsable to tell beforehand.
    runCodePage = cp;
}

}  // namespace quorbel_cli
