// Texts converted over MultiByteToWideChar and WideCharToMultiByte.
#include "devhost/text/system_conversion.h"

#include <vector>

#include "devhost/text/codepage.h"
#include "host/platform.h"

namespace devhost {

namespace {

// One call with no buffer asks for the length, a second fills the vector. The length is passed
// explicitly, so the result ends in no null character. An empty text returns first, because the
// system call treats a zero length as an error.
std::vector<WCHAR> Wide(const std::string& text, UINT codePage)
{
    std::vector<WCHAR> wide;
    if (text.empty())
        return wide;
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return wide;
    wide.resize(static_cast<size_t>(n));
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::vector<WCHAR>& wide, UINT codePage, bool* fits)
{
    std::string out;
    if (fits != nullptr)
        *fits = true;
    if (wide.empty())
        return out;
    // The system call rejects both the no-best-fit flag and the used-default pointer when the
    // target is UTF-8, so that target gets 0 and null.
    const bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    int chars = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(codePage, flags, wide.data(), chars, nullptr, 0, nullptr, used);
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(codePage, flags, wide.data(), chars, &out[0], n, nullptr, used);
    if (fits != nullptr)
        *fits = usedDefault == FALSE;
    return out;
}

}  // namespace

int SystemCodePage()
{
#ifdef _WIN32
    return static_cast<int>(GetACP());
#else
    return DefaultCodePage;
#endif
}

std::string AnsiOfUtf8(const std::string& utf8, int codePage, bool* fits)
{
    std::vector<WCHAR> wide = Wide(utf8, CP_UTF8);
    // Narrow sets *fits anew, so it must run before the loop below, which can only lower it.
    std::string out = Narrow(wide, static_cast<UINT>(codePage), fits);
    // U+FFFD stands for bytes that were no UTF-8: the text did not fit.
    for (WCHAR c : wide)
        if (c == 0xFFFD && fits != nullptr)
            *fits = false;
    return out;
}

std::string AnsiLookAlikeOfUtf8(const std::string& utf8, int codePage)
{
    // The bare letters of U+00C0 to U+017F, ? for one with none.
    static const char bare[] =
        "AAAAAA?CEEEEIIII?NOOOOO??UUUUY??aaaaaa?ceeeeiiii?nooooo??uuuuy?yAaAaAaCcCcCcCcDd??EeEeEeEeEeGgGgGgGgHh??"
        "IiIiIiIiI???JjKk?LlLlLl????NnNnNn???OoOoOo??RrRrRrSsSsSsSsTtTt??UuUuUuUuUuUuWwYyYZzZzZz?";
    // The table is indexed by c - 0xC0, so a letter too many or too few would shift the ones after
    // it.
    static_assert(sizeof bare - 1 == 0x180 - 0xC0, "one bare letter for each of U+00C0 to U+017F");
    std::vector<WCHAR> wide = Wide(utf8, CP_UTF8);
    for (WCHAR& c : wide) {
        if (c < 0xC0 || c >= 0x180 || bare[c - 0xC0] == '?')
            continue;
        // Each letter is tried alone, so that one the code page has keeps its mark: U+00EB stays
        // as it is for 1252, but for 1251 it becomes bare[0x2B], an "e".
        bool fits = false;
        Narrow(std::vector<WCHAR>{c}, static_cast<UINT>(codePage), &fits);
        if (!fits)
            c = static_cast<WCHAR>(bare[c - 0xC0]);
    }
    return Narrow(wide, static_cast<UINT>(codePage), nullptr);
}

std::string Utf8OfAnsi(const std::string& ansi, int codePage)
{
    return Narrow(Wide(ansi, static_cast<UINT>(codePage)), CP_UTF8, nullptr);
}

std::string Utf16OfUtf8(const std::string& utf8)
{
    std::string bytes;
    // The low byte goes first: U+20AC gives AC 20.
    for (WCHAR c : Wide(utf8, CP_UTF8)) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

std::string Utf8OfUtf16(const std::string& utf16)
{
    std::vector<WCHAR> wide;
    // An odd last byte is dropped. The unsigned casts keep a byte such as AC from being
    // sign-extended over the high byte.
    for (size_t i = 0; i + 1 < utf16.size(); i += 2)
        wide.push_back(static_cast<WCHAR>(static_cast<unsigned char>(utf16[i]) |
                                          (static_cast<unsigned char>(utf16[i + 1]) << 8)));
    return Narrow(wide, CP_UTF8, nullptr);
}

}  // namespace devhost
