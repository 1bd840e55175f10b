// Reading the translation file.
#include "devhost/cli/langpack.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace quorbel_cli {

namespace {

// Turns the escapes of one side of a line into the characters they stand for, in a single pass, so
// an escaped backslash cannot join with the letter after it: backslash, backslash, n gives a
// backslash and an n, not a line break.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char next = s[i + 1];
            if (next == 'n' || next == 't' || next == '=' || next == '\\') {
                out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
                ++i;
                continue;
            }
        }
        // Any other backslash is kept as it stands, as is one that ends the text.
        out += s[i];
    }
    return out;
}

// Where the first "=" that is not escaped stands, or npos.
size_t Separator(const std::string& line)
{
    // Steps over the character after each backslash, whatever it is, so it pairs them up as
    // Unescape does. In a\=b=c the "=" at index 2 is passed over and index 4 is returned.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string::npos;
}

std::string Joined(const std::vector<std::string>& codes)
{
    if (codes.empty())
        return "none";
    std::string out;
    for (const auto& c : codes)
        out += (out.empty() ? "" : " ") + c;
    return out;
}

}  // namespace

// Collects each code as it is spelled, from the "%" to its conversion character, so "%-5.2lf of
// 100%%" gives the one code "%-5.2lf". ParseLangpack compares these spellings, which makes "%5d"
// and "%d" different codes.
std::vector<std::string> FormatCodes(const std::string& text)
{
    std::vector<std::string> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            // Both characters are passed, or the second "%" would be taken for the start of a
            // code.
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && strchr("-+ #0", text[j]) != nullptr)
            ++j;
        while (j < text.size() && (isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.' || text[j] == '*'))
            ++j;
        while (j < text.size() && strchr("hlLqjzt", text[j]) != nullptr)
            ++j;
        // The conversion character, or nothing when the text ends first.
        size_t end = j < text.size() ? j + 1 : j;
        codes.push_back(text.substr(i, end - i));
        // The loop's own ++i then goes on right after the code. A "%" that ends the text gives end
        // = i + 1, so i stays put and the scan still moves forward.
        i = end - 1;
    }
    return codes;
}

// Adds to translations without clearing it; an English text met again replaces its earlier
// translation. A bad line costs only itself: it leaves a warning with name and line number, and
// reading goes on.
void ParseLangpack(const std::string& content, const std::string& name,
                   std::map<std::string, std::string>* translations, std::vector<std::string>* warnings)
{
    std::istringstream in(content);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline takes off only the LF, so a file with CR LF line ends would otherwise leave a CR
        // at the end of each translation.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string where = name + ":" + std::to_string(number) + ": ";
        // The separator is sought in the raw line, since after Unescape an escaped "=" could not
        // be told from the real one.
        size_t eq = Separator(line);
        if (eq == std::string::npos) {
            warnings->push_back(where + "no \"=\" between the English text and its translation; line skipped");
            continue;
        }
        std::string english = Unescape(line.substr(0, eq)), translated = Unescape(line.substr(eq + 1));
        if (english.empty()) {
            warnings->push_back(where + "no English text before the \"=\"; line skipped");
            continue;
        }
        std::vector<std::string> want = FormatCodes(english), got = FormatCodes(translated);
        // Number, order and spelling must all agree, as the codes decide how the arguments of a
        // printf-like call are read.
        if (want != got) {
            warnings->push_back(where + "the translation's format codes (" + Joined(got) +
                                ") differ from the English text's (" + Joined(want) + "); line skipped");
            continue;
        }
        (*translations)[english] = translated;
    }
}

bool ReadLangpack(const std::string& path, std::map<std::string, std::string>* translations,
                  std::vector<std::string>* warnings, std::string* error)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *error = "cannot read the translation file " + path + ": " + strerror(errno);
        return false;
    }
    // On Linux a folder can be opened for reading and then yields no bytes, so it is refused here
    // rather than taken for an empty file.
    if (S_ISDIR(st.st_mode)) {
        *error = "cannot read the translation file " + path + ": it is a folder";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read the translation file " + path + ": " + strerror(errno);
        return false;
    }
    std::ostringstream all;
    all << file.rdbuf();
    ParseLangpack(all.str(), path, translations, warnings);
    return true;
}

}  // namespace quorbel_cli
