// The command line's texts between UTF-8 and the terminal, over the C library's iconv.
#include "devhost/cli/terminal_codepage.h"

#include <cstdio>
#include <langinfo.h>
#include <locale.h>

#include "devhost/text/iconv_converter.h"

namespace quorbel_cli {

namespace {

using devhost::FirstInvalidUtf8;
using devhost::IconvConverter;
using devhost::RunConverter;
using devhost::Utf8Sequence;

int runCodePage = devhost::DefaultCodePage;

// Hyphens, underscores and ASCII case are dropped before the comparison, so "utf-8", "UTF_8" and
// "utf8" all match. The letters are folded by hand, which keeps the answer independent of the
// locale.
bool IsUtf8Name(const std::string& encoding)
{
    std::string e;
    for (char c : encoding)
        if (c != '-' && c != '_')
            e += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return e == "UTF8";
}

}  // namespace

const std::string& TerminalEncoding()
{
    // Worked out on the first call and kept for the run, so a later change of the locale has no
    // effect here. newlocale takes the locale from the environment without changing the process's
    // own.
    static const std::string encoding = [] {
        std::string name = "UTF-8";
        locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (locale != static_cast<locale_t>(0)) {
            const char* set = nl_langinfo_l(CODESET, locale);
            if (set != nullptr && *set != '\0' && std::string(set) != "ANSI_X3.4-1968" && std::string(set) != "ASCII")
                name = set;
            // name holds its own copy by now; the string from nl_langinfo_l may not outlive the
            // locale.
            freelocale(locale);
        }
        return name;
    }();
    return encoding;
}

bool TerminalIsUtf8()
{
    static const bool utf8 = IsUtf8Name(TerminalEncoding());
    return utf8;
}

std::string ToTerminal(const std::string& utf8)
{
    if (TerminalIsUtf8())
        return utf8;
    IconvConverter& encode = RunConverter(TerminalEncoding(), "UTF-8");
    if (!encode.Usable())
        return utf8;
    std::string out;
    size_t at = 0;
    // Convert returns where it stopped. Short of the end, one "?" stands for the whole character
    // there, and the conversion resumes after it.
    while (at < utf8.size()) {
        at = encode.Convert(utf8, at, &out);
        if (at >= utf8.size())
            break;
        unsigned code;
        size_t n = Utf8Sequence(utf8, at, &code);
        out += '?';
        // A length of 0 means no valid sequence starts here; stepping one byte keeps the loop
        // moving.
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
    // Decoded aside, so *utf8 keeps its old value on failure. Stopping short of the end of text
    // counts as failure too.
    std::string out;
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
    runCodePage = cp;
}

}  // namespace quorbel_cli
