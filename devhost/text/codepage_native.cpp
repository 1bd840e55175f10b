// Code page conversion off Windows, through iconv.
#include "devhost/text/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace devhost {

namespace {

std::string IconvName(int codePage)
{
    return codePage == CodePageUtf8 ? "UTF-8" : "CP" + std::to_string(codePage);
}

}  // namespace

bool ConvertCodePage(const std::string& text, int from, int to, std::string* out)
{
    out->clear();
    // UTF-8 goes through the conversion all the same, which checks it.
    if (from == to && from != CodePageUtf8) {
        *out = text;
        return true;
    }
    iconv_t cd = iconv_open(IconvName(to).c_str(), IconvName(from).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string input = text;
    char* in = input.data();
    size_t inLeft = input.size();
    bool fine = true;
    char buffer[256];
    // The last round, with no input, writes what a stateful code page still holds.
    for (bool flushing = false;;) {
        char* at = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = flushing ? iconv(cd, nullptr, nullptr, &at, &outLeft) : iconv(cd, &in, &inLeft, &at, &outLeft);
        out->append(buffer, static_cast<size_t>(at - buffer));
        if (r == static_cast<size_t>(-1) && errno == E2BIG)
            continue;
        // glibc counts characters it could only approximate in r.
        if (r == static_cast<size_t>(-1) || r != 0) {
            fine = false;
            break;
        }
        if (flushing)
            break;
        flushing = true;
    }
    iconv_close(cd);
    return fine;
}

}  // namespace devhost
