// Code page conversion off Windows, through iconv.
#include "devhost/text/codepage.h"

#include <cerrno>
#include <map>
#include <memory>
#include <utility>

#include "devhost/text/iconv_converter.h"

namespace devhost {

IconvConverter::IconvConverter(const std::string& to, const std::string& from)
    : cd_(iconv_open(to.c_str(), from.c_str()))
{
}

IconvConverter::~IconvConverter()
{
    if (Usable())
        iconv_close(cd_);
}

size_t IconvConverter::Convert(const std::string& in, size_t at, std::string* out, size_t* approximated)
{
    if (!Usable())
        return at;
    // A converter serves a run: whatever a text before it left, it starts over.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[1024];
    char* input = const_cast<char*>(in.data()) + at;
    size_t inputLeft = in.size() - at;
    while (inputLeft > 0) {
        char* output = buffer;
        size_t outputLeft = sizeof buffer;
        size_t r = iconv(cd_, &input, &inputLeft, &output, &outputLeft);
        out->append(buffer, static_cast<size_t>(output - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG)
            break;
        // glibc counts characters it could only approximate in r.
        if (r != static_cast<size_t>(-1) && approximated != nullptr)
            *approximated += r;
    }
    // With no input, what a stateful encoding still holds.
    for (;;) {
        char* output = buffer;
        size_t outputLeft = sizeof buffer;
        size_t r = iconv(cd_, nullptr, nullptr, &output, &outputLeft);
        out->append(buffer, static_cast<size_t>(output - buffer));
        if (r != static_cast<size_t>(-1) || errno != E2BIG)
            break;
    }
    return in.size() - inputLeft;
}

std::string IconvName(int codePage)
{
    return codePage == CodePageUtf8 ? "UTF-8" : "CP" + std::to_string(codePage);
}

IconvConverter& RunConverter(const std::string& to, const std::string& from)
{
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<IconvConverter>> open;
    std::unique_ptr<IconvConverter>& c = open[{to, from}];
    if (c == nullptr)
        c = std::make_unique<IconvConverter>(to, from);
    return *c;
}

bool ConvertCodePage(const std::string& text, int from, int to, std::string* out)
{
    out->clear();
    // UTF-8 goes through the conversion all the same, which checks it.
    if (from == to && from != CodePageUtf8) {
        *out = text;
        return true;
    }
    IconvConverter& convert = RunConverter(IconvName(to), IconvName(from));
    size_t approximated = 0;
    return convert.Usable() && convert.Convert(text, 0, out, &approximated) == text.size() && approximated == 0;
}

}  // namespace devhost
