// Code page conversion on Windows, through the system's tables.
#include "devhost/text/codepage.h"

#include <vector>
#include <windows.h>

namespace devhost {

bool ConvertCodePage(const std::string& text, int from, int to, std::string* out)
{
    out->clear();
    // UTF-8 goes through the conversion all the same, which checks it.
    if (from == to && from != CodePageUtf8) {
        *out = text;
        return true;
    }
    if (text.empty())
        return true;
    int wide = MultiByteToWideChar(static_cast<UINT>(from), MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0)
        return false;
    std::vector<wchar_t> unicode(static_cast<size_t>(wide));
    MultiByteToWideChar(static_cast<UINT>(from), MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        unicode.data(), wide);
    // No best fit: a character that the target lacks is an error, not a look-alike.
    BOOL usedDefault = FALSE;
    DWORD flags = to == CodePageUtf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* defaultFlag = to == CodePageUtf8 ? nullptr : &usedDefault;
    int bytes = WideCharToMultiByte(static_cast<UINT>(to), flags, unicode.data(), wide, nullptr, 0, nullptr, defaultFlag);
    if (bytes <= 0 || usedDefault)
        return false;
    out->resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(static_cast<UINT>(to), flags, unicode.data(), wide, &(*out)[0], bytes, nullptr, defaultFlag);
    return !usedDefault;
}

}  // namespace devhost
