// Text helpers of the command line.
#include "devhost/cli/text.h"

#include "devhost/cli/terminal_codepage.h"

#include <cstdio>

namespace quorbel_cli {

namespace {

bool ValidUtf8(const std::string& s)
{
    unsigned code;
    for (size_t i = 0, n; i < s.size(); i += n)
        if ((n = devhost::Utf8Sequence(s, i, &code)) == 0)
            return false;
    return true;
}

// The C1 control (0x80 to 0x9F) at bytes[i], or -1: a single byte in an
// 8-bit text, C2 80 to C2 9F in UTF-8. Terminals obey them as they obey ESC:
// 0x9B is the 8-bit CSI.
int C1ControlAt(const std::string& bytes, size_t i, bool utf8)
{
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (!utf8)
        return c >= 0x80 && c <= 0x9F ? c : -1;
    if (c != 0xC2 || i + 1 >= bytes.size())
        return -1;
    unsigned char next = static_cast<unsigned char>(bytes[i + 1]);
    return next <= 0x9F ? next : -1;
}

}  // namespace

// Quotes bytes as a JSON string. The text is judged as a whole: if all of it is valid UTF-8, its
// characters pass through unescaped except controls, quotes and backslashes; one invalid sequence
// makes every byte count as a character of its own.
std::string JsonString(const std::string& bytes)
{
    bool utf8 = ValidUtf8(bytes);
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char ch = bytes[i];
        unsigned char c = static_cast<unsigned char>(ch);
        char esc[8];
        int c1 = C1ControlAt(bytes, i, utf8);
        if (c1 >= 0) {
            snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c1 & 0xff));
            out += esc;
            // In UTF-8 the control took two bytes; this skips the second, which would otherwise be
            // copied out alone.
            i += utf8 ? 1 : 0;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else if (c >= 0x80 && !utf8) {
                // The byte's value is taken as the code point and written as two UTF-8 bytes: 0xE9
                // becomes C3 A9. The output thus stays valid UTF-8 whatever came in.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// Makes control characters visible, so that a text cannot steer the terminal. With newlineIndent
// of 0 or more a line feed stays a line break, followed by that many spaces; with a negative one
// it is shown as \n.
std::string Printable(const std::string& bytes, int newlineIndent)
{
    bool utf8 = ValidUtf8(bytes);
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        char ch = bytes[i];
        int c1 = C1ControlAt(bytes, i, utf8);
        if (c1 >= 0) {
            char esc[16];
            // Both bytes of a UTF-8 control are shown, as the text held them: C2 9B gives
            // \xc2\x9b, a lone 0x9B in an 8-bit text \x9b.
            snprintf(esc, sizeof esc, utf8 ? "\\xc2\\x%02x" : "\\x%02x", c1);
            out += esc;
            i += utf8 ? 1 : 0;
        } else if (c == '\n' && newlineIndent >= 0) {
            out += '\n';
            out.append(static_cast<size_t>(newlineIndent), ' ');
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out;
}

bool PlainAscii(const std::string& text)
{
    // Bytes from 0x80 up fail either way: below 0x20 where char is signed, above 0x7E where it is
    // not.
    for (char ch : text)
        if (ch < 0x20 || ch > 0x7E)
            return false;
    return true;
}

// Counts characters, not terminal columns: each byte that is not a UTF-8 continuation byte
// (10xxxxxx) starts one, so C3 A9 counts once. Text that is not valid UTF-8 counts a byte as one.
size_t DisplayWidth(const std::string& text)
{
    if (PlainAscii(text))
        return text.size();
    if (!ValidUtf8(text))
        return text.size();
    size_t n = 0;
    for (char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay whole and the locale
// plays no part.
std::string Lower(std::string a)
{
    for (char& c : a)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return a;
}

}  // namespace quorbel_cli
