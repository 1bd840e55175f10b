// Reading the language pack.
#include "devhost/text/langpack.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "devhost/text/codepage.h"
#include "host/format.h"

namespace devhost {

namespace {

constexpr char FirstLine[] = "Miranda Language Pack Version 1";
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

// Strips spaces and tabs from both ends. A string of nothing else gives an empty one, which is how
// ParseLangpack recognizes a blank line.
std::string Trimmed(const std::string& s)
{
    size_t begin = s.find_first_not_of(" \t"), end = s.find_last_not_of(" \t");
    return begin == std::string::npos ? "" : s.substr(begin, end - begin + 1);
}

bool SameWord(const std::string& a, const char* b)
{
    if (a.size() != strlen(b))
        return false;
    // tolower is undefined for negative values, and a char above 7F may be negative: hence the
    // casts.
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Over UTF-8, where no byte of a multi-byte character is a backslash.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the text has nothing to escape and stays as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        // Steps over the escaped character, so that it cannot start an escape itself: two
        // backslashes and an n give one backslash and an n, not a line break.
        char next = s[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Takes exactly four hexadecimal digits, so the result fits in 16 bits: 0407 becomes 4 * 256 + 7 =
// 1031. On failure lcid is left untouched.
bool ParseLocale(const std::string& value, unsigned* lcid)
{
    if (value.size() != 4)
        return false;
    unsigned n = 0;
    for (char c : value) {
        int digit = isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : c >= 'a' && c <= 'f'                   ? c - 'a' + 10
                  : c >= 'A' && c <= 'F'                   ? c - 'A' + 10
                                                           : -1;
        if (digit < 0)
            return false;
        n = n * 16 + static_cast<unsigned>(digit);
    }
    *lcid = n;
    return true;
}

// One "[English text]" and the translation lines after it, as written.
struct Entry {
    // 0 while no entry is open.
    int line = 0;
    std::string english;
    std::string translation;
    // Set by the first translation line; later lines are then joined with a line break, and Finish
    // drops an entry without it.
    bool translated = false;
};

// Fills the pack and the warnings, which belong to the caller and must outlive it. The calls have
// an order: Header for the header lines, ChooseCodePage once after them, then Finish for the
// entries, since Finish converts from the code page chosen.
class Reader {
public:
    Reader(const std::string& name, int target, Langpack* pack, std::vector<std::string>* warnings)
        : name_(name), target_(target), pack_(pack), warnings_(warnings)
    {
    }

    void Warn(int line, const std::string& message)
    {
        warnings_->push_back(name_ + ":" + std::to_string(line) + ": " + message);
    }

    // A header line, "Key: value".
    void Header(int line, const std::string& text)
    {
        size_t colon = text.find(':');
        if (colon == std::string::npos) {
            Warn(line, "a header line is \"Key: value\"; line skipped");
            return;
        }
        // Split at the first colon, so a value may hold colons itself. Keys other than Language
        // and Locale are passed over without a warning.
        std::string key = Trimmed(text.substr(0, colon)), value = Trimmed(text.substr(colon + 1));
        if (SameWord(key, "Language"))
            pack_->language = value;
        else if (SameWord(key, "Locale") && !ParseLocale(value, &pack_->locale))
            Warn(line, "the Locale is four hexadecimal digits, such as 0407, not \"" + value + "\"");
    }

    // The code page of the texts, once the header has been read.
    void ChooseCodePage(bool utf8)
    {
        if (utf8) {
            pack_->fileCodePage = CodePageUtf8;
            return;
        }
        // A byte-order mark has already won over the Locale. Without one, 0407 leads to 1252; a
        // missing or unknown Locale leads to the target code page and one warning for the whole
        // file.
        int codePage = pack_->locale != 0 ? AnsiCodePageOfLocale(pack_->locale) : 0;
        if (codePage == 0) {
            char lcid[8];
            snprintf(lcid, sizeof lcid, "%04X", pack_->locale);
            warnings_->push_back(name_ + ": " +
                                 (pack_->locale == 0 ? std::string("no Locale in the header")
                                                     : "the Locale " + std::string(lcid) + " has no ANSI code page known here") +
                                 " and no UTF-8 byte-order mark; the texts are read as code page " +
                                 std::to_string(target_));
            codePage = target_;
        }
        pack_->fileCodePage = codePage;
    }

    // Checks the collected entry, adds it to the pack or warns, and empties it for the next. An
    // English text without translation lines is dropped silently, as it shows untranslated anyway.
    void Finish(Entry& e)
    {
        if (e.line == 0 || !e.translated) {
            e = Entry();
            return;
        }
        std::string shown = "[" + e.english + "]";
        std::string english, translation, englishUtf8, translationUtf8;
        // Escapes are resolved in UTF-8, between two conversions, because in a code page such as
        // 932 the second byte of a character can equal a backslash.
        if (!ConvertCodePage(e.english, pack_->fileCodePage, CodePageUtf8, &englishUtf8) ||
            !ConvertCodePage(e.translation, pack_->fileCodePage, CodePageUtf8, &translationUtf8)) {
            Warn(e.line, shown + ": not valid text in code page " + std::to_string(pack_->fileCodePage) +
                             "; entry skipped");
        } else if (!ConvertCodePage(Unescape(englishUtf8), CodePageUtf8, target_, &english) ||
                   !ConvertCodePage(Unescape(translationUtf8), CodePageUtf8, target_, &translation)) {
            Warn(e.line, shown + ": holds characters that code page " + std::to_string(target_) +
                             " lacks; entry skipped, the English text shows");
        } else if (english.empty()) {
            Warn(e.line, "an empty English text; entry skipped");
        } else if (!SameConversions(english.c_str(), translation.c_str())) {
            Warn(e.line, shown + ": the translation's format codes differ from the English text's; entry skipped, "
                                 "the English text shows");
        } else if (!pack_->translations.emplace(english, translation).second) {
            Warn(e.line, shown + " is translated twice; the first translation stands");
        }
        e = Entry();
    }

private:
    std::string name_;
    int target_;
    Langpack* pack_;
    std::vector<std::string>* warnings_;
};

}  // namespace

// Goes through the lines once, collecting one entry at a time; an entry is finished when the next
// "[" line or the end of the content shows that it is complete. Returns false just for empty
// content or a wrong first line; other faults become warnings.
bool ParseLangpack(const std::string& content, const std::string& name, int targetCodePage, Langpack* pack,
                   std::vector<std::string>* warnings, std::string* error)
{
    *pack = Langpack();
    bool utf8 = content.compare(0, 3, ByteOrderMark) == 0;
    // The mark has to go, or the first line would not match FirstLine.
    std::istringstream in(utf8 ? content.substr(3) : content);
    std::string line;
    int number = 0;
    // orphan is set after a malformed "[" line: the translation lines below it are skipped without
    // further warnings, up to the next "[" line.
    bool inHeader = true, orphan = false;
    Reader reader(name, targetCodePage, pack, warnings);
    Entry entry;
    while (std::getline(in, line)) {
        ++number;
        // The file is read in binary, so lines ending in CR LF still carry their CR here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (Trimmed(line) != FirstLine) {
                *error = name + " is not a language pack: its first line must be \"" + FirstLine + "\"";
                return false;
            }
            continue;
        }
        if (Trimmed(line).empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // White space after the "]" is an editor's, not the text's.
            line.erase(line.find_last_not_of(" \t") + 1);
            // The first "[" line ends the header, even a malformed one. The code page is settled
            // now, before an entry is converted.
            if (inHeader)
                reader.ChooseCodePage(utf8);
            inHeader = false;
            reader.Finish(entry);
            orphan = false;
            if (line.size() < 2 || line.back() != ']') {
                reader.Warn(number, "an English text is written [like this], ending in \"]\"; entry skipped");
                orphan = true;
                continue;
            }
            entry.line = number;
            // Drops the two brackets: "[Done]" has 6 characters, and the 4 from position 1 are the
            // text.
            entry.english = line.substr(1, line.size() - 2);
            continue;
        }
        if (inHeader) {
            reader.Header(number, line);
            continue;
        }
        if (orphan)
            continue;
        if (entry.line == 0) {
            reader.Warn(number, "a translation with no [English text] before it; line skipped");
            orphan = true;
            continue;
        }
        // The line goes in untrimmed. "Fertig" followed by "jetzt" gives both with a line break
        // between; blank lines were skipped above, so an empty line in a translation has to be
        // written as an escape.
        entry.translation += (entry.translated ? "\n" : "") + line;
        entry.translated = true;
    }
    // Also the case for content that is a byte-order mark and nothing more.
    if (number == 0) {
        *error = name + " is not a language pack: it is empty";
        return false;
    }
    // A pack with a header and no entries still gets its code page.
    if (inHeader)
        reader.ChooseCodePage(utf8);
    // No "[" line follows the last entry to finish it.
    reader.Finish(entry);
    return true;
}

// Reads the whole file into memory and hands it to ParseLangpack. When the file cannot be opened,
// pack keeps what it held, since ParseLangpack is what resets it.
bool ReadLangpack(const std::string& path, int targetCodePage, Langpack* pack, std::vector<std::string>* warnings,
                  std::string* error)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *error = "cannot read the translation file " + path + ": " + strerror(errno);
        return false;
    }
    // On some platforms a folder opens as a stream and just fails to read, which would be reported
    // as an empty file.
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
    return ParseLangpack(all.str(), path, targetCodePage, pack, warnings, error);
}

}  // namespace devhost
