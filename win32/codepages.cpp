// MultiByteToWideChar and WideCharToMultiByte as the plug-in relies on them:
// UTF-8 by hand, the ANSI code pages through iconv, no best fit ever (a
// character that a code page lacks becomes the default character, and the
// caller is told), a lone surrogate or a byte that is no UTF-8 becomes
// U+FFFD unless the caller asks for an error.
#include <cerrno>
#include <iconv.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "win32/windows.h"

// Converts text between code pages and UTF-16, building the whole result in memory before anything
// reaches the caller. UTF-8 is decoded and encoded here, while every other page goes through an
// iconv descriptor that Converter opens once and then hands out again. Each call ends the same
// way: an output size of 0 returns the length needed, a buffer that is too small gets nothing and
// an error, and otherwise the result is copied. The ANSI page and the descriptors are shared by
// the whole process, and CP_ACP is looked up at each call, so a change of page affects the calls
// after it.
#define ERROR_INVALID_FLAGS 1004u

namespace {

// Stands in for CP_ACP until win32_SetAnsiCodePage sets another; the value is not checked there,
// so an unknown page shows up only when a conversion fails.
UINT AnsiCodePage = 1252;

UINT Resolve(UINT codePage)
{
    return codePage == CP_ACP ? AnsiCodePage : codePage;
}

std::string IconvName(UINT codePage)
{
    // 1251 becomes "CP1251", the form in which iconv knows these pages.
    return "CP" + std::to_string(codePage);
}

constexpr char16_t Replacement = 0xFFFD;

// The conversions opened so far, by code page and direction (true: into
// UTF-16): opening one costs more than converting a name, and the calls
// come once per name. Kept until the process ends; -1 for a code page
// iconv lacks.
struct Converters {
    std::map<std::pair<UINT, bool>, iconv_t> open;
    ~Converters()
    {
        // Failed openings are in the map as well, and -1 must not be closed.
        for (auto& c : open)
            if (c.second != reinterpret_cast<iconv_t>(-1))
                iconv_close(c.second);
    }
};

// Returns the descriptor still owned by the cache, so callers must not close it. Each direction
// has its own, since an iconv descriptor converts one way only.
iconv_t Converter(UINT codePage, bool decoding)
{
    static Converters converters;
    std::map<std::pair<UINT, bool>, iconv_t>& open = converters.open;
    auto key = std::make_pair(codePage, decoding);
    auto it = open.find(key);
    if (it != open.end()) {
        iconv(it->second, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
        return it->second;
    }
    // The byte order is spelled out because plain "UTF-16" would let iconv write or expect a byte
    // order mark.
    iconv_t cd = decoding ? iconv_open("UTF-16LE", IconvName(codePage).c_str())
                          : iconv_open(IconvName(codePage).c_str(), "UTF-16LE");
    // A failure is stored too, so a page that iconv lacks is not searched for again.
    open.emplace(key, cd);
    return cd;
}

// UTF-8 into UTF-16; false at a byte that is no UTF-8 when strict.
bool DecodeUtf8(const unsigned char* in, size_t size, bool strict, std::vector<char16_t>* out)
{
    for (size_t at = 0; at < size;) {
        unsigned lead = in[at];
        // The top bits of the first byte give the length: 0xE2 starts three bytes. A continuation
        // byte (0x80 to 0xBF) or 0xF8 and above gives 0 and is refused.
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        unsigned long code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool good = length != 0 && at + length <= size;
        // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        for (size_t i = 1; good && i < length; ++i) {
            good = (in[at + i] & 0xC0) == 0x80;
            code = (code << 6) | (in[at + i] & 0x3F);
        }
        static const unsigned long least[5] = {0, 0, 0x80, 0x800, 0x10000};
        // A value below the least for its length is an overlong form, such as C0 80 for 0.
        // Surrogates and values above 0x10FFFF are no characters either.
        good = good && code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!good) {
            if (strict)
                return false;
            out->push_back(Replacement);
            // Skips one byte only, so a good character inside a broken sequence survives: E2 82 41
            // gives two U+FFFD and then "A".
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            // Splits the value into two halves of ten bits: 0x1F600 leaves 0xF600, which gives
            // D83D and DE00.
            code -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(code));
        }
        at += length;
    }
    return true;
}

// One character (one or two UTF-16 units) through iconv into the code
// page; false when it has no place there.
bool EncodeOne(iconv_t cd, const char16_t* unit, size_t units, std::string* out)
{
    unsigned char in[4];
    // Low byte first, as the descriptor was opened for UTF-16LE, whatever the machine's own order.
    for (size_t i = 0; i < units; ++i) {
        in[2 * i] = static_cast<unsigned char>(unit[i] & 0xFF);
        in[2 * i + 1] = static_cast<unsigned char>(unit[i] >> 8);
    }
    char* from = reinterpret_cast<char*>(in);
    size_t fromLeft = 2 * units;
    char buffer[16];
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    // A character refused earlier must not leave the descriptor in a state that affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &from, &fromLeft, &to, &toLeft);
    // iconv returns the number of characters it replaced by something similar, or -1 on failure.
    // Both count as having no place, which is what rules out a best fit.
    if (r != 0 || fromLeft != 0)
        return false;
    out->append(buffer, static_cast<size_t>(to - buffer));
    return true;
}

// Whether byte b, alone, is none of the code page's characters: then it
// stands for the character of its own value, both ways, as on Windows
// (windows-1251's 0x98 is U+0098).
bool UndefinedByte(UINT codePage, unsigned char b)
{
    iconv_t cd = Converter(codePage, true);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char in[1] = {static_cast<char>(b)};
    char* from = in;
    size_t fromLeft = 1;
    char buffer[8];
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &from, &fromLeft, &to, &toLeft);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return r == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL);
}

}  // namespace

UINT GetACP()
{
    return AnsiCodePage;
}

void win32_SetAnsiCodePage(UINT codePage)
{
    AnsiCodePage = codePage;
}

BOOL IsValidCodePage(UINT codePage)
{
    if (codePage == CP_UTF8)
        return TRUE;
    // CP_ACP is a placeholder and no page of its own, though both conversions accept it.
    if (codePage == CP_ACP)
        return FALSE;
    return Converter(codePage, true) != reinterpret_cast<iconv_t>(-1) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int outChars)
{
    if (text == nullptr || outChars < 0 || (outChars > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means that the text ends in a NUL, which is converted and counted too:
    // "ab" returns 3.
    size_t size = bytes < 0 ? std::char_traits<char>::length(text) + 1 : static_cast<size_t>(bytes);
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    std::vector<char16_t> wide;
    UINT cp = Resolve(codePage);
    if (cp == CP_UTF8) {
        if (!DecodeUtf8(in, size, strict, &wide)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        iconv_t cd = Converter(cp, true);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::vector<char> buffer(4 * size + 4);
        char* from = const_cast<char*>(text);
        size_t fromLeft = size;
        // A pass ends at the end of the text, at a bad byte or with a full buffer; the last simply
        // leads to another pass, as the buffer is reused from its start.
        while (fromLeft > 0) {
            char* to = buffer.data();
            size_t toLeft = buffer.size();
            size_t r = iconv(cd, &from, &fromLeft, &to, &toLeft);
            // Collected before the error is looked at, because the characters ahead of a bad byte
            // have already been converted.
            for (char* p = buffer.data(); p + 1 < to; p += 2)
                wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                                     (static_cast<unsigned char>(p[1]) << 8)));
            if (r == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
                if (strict) {
                    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                    return 0;
                }
                // A byte the code page leaves undefined stands for itself, as on Windows.
                wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*from)));
                // iconv stops with its pointer on the offending byte, so this steps over exactly
                // that one and the loop goes on behind it.
                ++from;
                --fromLeft;
            }
        }
    }
    if (outChars == 0)
        return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(outChars)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (size_t i = 0; i < wide.size(); ++i)
        out[i] = wide[i];
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int chars, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL* usedDefault)
{
    if (text == nullptr || outBytes < 0 || (outBytes > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = Resolve(codePage);
    // As on Windows: UTF-8 takes neither a default character nor best-fit flags.
    if (cp == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cp == CP_UTF8 && flags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t size = 0;
    if (chars < 0)
        while (text[size] != 0)
            ++size;
    size = chars < 0 ? size + 1 : static_cast<size_t>(chars);
    if (usedDefault != nullptr)
        *usedDefault = FALSE;
    std::string bytes;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    if (cp != CP_UTF8) {
        cd = Converter(cp, false);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    for (size_t at = 0; at < size;) {
        char16_t unit = text[at];
        size_t units = 1;
        bool paired = unit >= 0xD800 && unit <= 0xDBFF && at + 1 < size && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
        bool lone = !paired && unit >= 0xD800 && unit <= 0xDFFF;
        if (paired)
            units = 2;
        if (cp == CP_UTF8) {
            unsigned long code = paired ? 0x10000 + ((unit - 0xD800UL) << 10) + (text[at + 1] - 0xDC00UL)
                                        : lone ? Replacement : unit;
            if (code < 0x80) {
                bytes += static_cast<char>(code);
            } else if (code < 0x800) {
                bytes += static_cast<char>(0xC0 | (code >> 6));
                bytes += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                bytes += static_cast<char>(0xE0 | (code >> 12));
                bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                bytes += static_cast<char>(0xF0 | (code >> 18));
                bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else if (lone || !EncodeOne(cd, text + at, units, &bytes)) {
            if (!lone && unit >= 0x80 && unit <= 0xFF && UndefinedByte(cp, static_cast<unsigned char>(unit))) {
                bytes += static_cast<char>(unit);
                at += units;
                continue;
            }
            bytes += defaultChar != nullptr ? *defaultChar : '?';
            if (usedDefault != nullptr)
                *usedDefault = TRUE;
        }
        at += units;
    }
    if (outBytes == 0)
        return static_cast<int>(bytes.size());
    if (bytes.size() > static_cast<size_t>(outBytes)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    bytes.copy(out, bytes.size());
    return static_cast<int>(bytes.size());
}
