// Code page conversion off Windows, through iconv.
#include "devhost/text/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <utility>

namespace devhost {

namespace {

std::string IconvName(int codePage)
{
    return codePage == CodePageUtf8 ? "UTF-8" : "CP" + std::to_string(codePage);
}

// The run's descriptors, by the code pages they convert from and to; closed
// at the end of the run.
struct Descriptors {
    std::map<std::pair<int, int>, iconv_t> open;
    ~Descriptors()
    {
        for (const auto& d : open)
            if (d.second != reinterpret_cast<iconv_t>(-1))
                iconv_close(d.second);
    }
};

// The run's descriptor from one code page to another, opened when first
// asked for (opening one costs more than converting a name) and kept open to
// the end; (iconv_t) -1 when iconv has no such conversion.
iconv_t DescriptorFor(int from, int to)
{
    static Descriptors descriptors;
    auto it = descriptors.open.find({from, to});
    if (it == descriptors.open.end())
        it = descriptors.open
                 .emplace(std::make_pair(from, to), iconv_open(IconvName(to).c_str(), IconvName(from).c_str()))
                 .first;
    return it->second;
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
    iconv_t cd = DescriptorFor(from, to);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv leaves the input as it is, whatever its prototype says.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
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
    return fine;
}

}  // namespace devhost
