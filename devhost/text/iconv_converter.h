// Off Windows, every conversion of a text between encodings goes through
// this one iconv descriptor: the code pages of the stand-in's texts, and the
// command line's terminal.
#pragma once

#include <cstddef>
#include <iconv.h>
#include <string>

namespace devhost {

class IconvConverter {
public:
    // From the encoding iconv calls from into the one it calls to.
    IconvConverter(const std::string& to, const std::string& from);
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;
    // False when iconv knows one of the two encodings not.
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Appends to out what in holds from position at on, up to the first byte
    // that cannot be converted, and what a stateful encoding still holds;
    // returns that byte's position (in.size() when everything was converted).
    // The converter starts over afterwards. approximated, when given, counts
    // the characters the C library could only approximate.
    size_t Convert(const std::string& in, size_t at, std::string* out, size_t* approximated = nullptr);

private:
    iconv_t cd_;
};

// The name iconv knows a code page by: "UTF-8" for 65001, "CP<number>" for
// the others. Every conversion of a code page off Windows opens it by this.
std::string IconvName(int codePage);

// The run's converter from one encoding to another, opened when first asked
// for and kept to the end of the run: opening one costs more than converting
// a name.
IconvConverter& RunConverter(const std::string& to, const std::string& from);

}  // namespace devhost
