// The stand-in's language pack: the messenger's file format, its encodings
// and what it refuses.
#include "devhost/text/langpack.h"

#include <gtest/gtest.h>

#include "devhost/text/codepage.h"
#include "tests/support/fixture.h"

namespace {

using devhost::Langpack;
using devhost::ParseLangpack;

constexpr char Head[] = "Miranda Language Pack Version 1\r\n";
constexpr char Bom[] = "\xEF\xBB\xBF";

struct Translation {
    const char* english;
    const char* translated;
};

// One file given to the parser. The translated texts are bytes of the target code page, not UTF-8:
// with target 1252 the UTF-8 pair C3 BC is expected back as the single byte FC.
struct ParseCase {
    const char* name;
    std::string content;
    int target;
    std::vector<Translation> translations;   // all of them
    std::vector<const char*> warnings;       // each found in the warnings, in this order; no others
};

// Puts each warning on its own line for a failure message; with no warnings the result is empty.
std::string Describe(const std::vector<std::string>& warnings)
{
    std::string all;
    for (const auto& w : warnings)
        all += "\n  " + w;
    return all;
}

TEST(LangpackTest, FileFormat)
{
    const std::string german = std::string(Head) + "Language: Deutsch\r\nLocale: 0407\r\n";
    const ParseCase cases[] = {
        {"entries, comments and blank lines",
         german + "; comment\r\n\r\n[Done]\r\nFertig\r\n  \r\n[Error] \t\r\n; between\r\nFehler\r\n", 1252,
         {{"Done", "Fertig"}, {"Error", "Fehler"}}, {}},
        {"a second translation line joins with a line break; no CR is needed",
         german + "[a\\nb]\nerste\nzweite\n", 1252, {{"a\nb", "erste\nzweite"}}, {}},
        {"escapes in both texts",
         german + "[t\\tr\\rn\\nb\\\\q\\x]\r\n\\;x\\[y\\]\\\\\r\n", 1252, {{"t\tr\rn\nb\\qx", ";x[y]\\"}}, {}},
        {"an entry left untranslated is no entry and no warning",
         german + "[Done]\r\n[Error]\r\nFehler\r\n[Warning]\r\n", 1252, {{"Error", "Fehler"}}, {}},
        {"Locale 0407 without a mark: windows-1252 bytes stay as they are",
         german + "[Invalid UIN]\r\nUng\xFCltige UIN\r\n", 1252, {{"Invalid UIN", "Ung\xFCltige UIN"}}, {}},
        {"a byte-order mark: UTF-8, converted",
         std::string(Bom) + Head + "Locale: 0407\r\n[Invalid UIN]\r\nUng\xC3\xBCltige \xE2\x80\x9EUIN\xE2\x80\x9C\r\n",
         1252, {{"Invalid UIN", "Ung\xFCltige \x84UIN\x93"}}, {}},
        {"Locale 0419: windows-1251 into windows-1251",
         std::string(Head) + "Locale: 0419\r\n[Error]\r\n\xCE\xF8\xE8\xE1\xEA\xE0\r\n", 1251,
         {{"Error", "\xCE\xF8\xE8\xE1\xEA\xE0"}}, {}},
        {"UTF-8 Cyrillic into windows-1251",
         std::string(Bom) + Head + "[Error]\r\n\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0\r\n", 1251,
         {{"Error", "\xCE\xF8\xE8\xE1\xEA\xE0"}}, {}},
        {"Cyrillic has no place in windows-1252: that entry is refused",
         std::string(Head) + "Locale: 0419\r\n[Error]\r\n\xCE\xF8\xE8\xE1\xEA\xE0\r\n[Done]\r\nOK\r\n", 1252,
         {{"Done", "OK"}}, {"name:3: [Error]: holds characters that code page 1252 lacks"}},
        {"not UTF-8 after a byte-order mark",
         std::string(Bom) + Head + "[Done]\r\nFertig \xFC\r\n", 1252, {},
         {"name:2: [Done]: not valid text in code page 65001"}},
        {"format codes: the plug-in's own check, which reads %i as %d and ignores widths",
         german + "[%d of %d]\r\n%i von %5d\r\n[%s on line %d]\r\n%d: %s\r\n[%d contacts]\r\n%d Kontakte %s\r\n", 1252,
         {{"%d of %d", "%i von %5d"}},
         {"name:6: [%s on line %d]: the translation's format codes differ from the English text's",
          "name:8: [%d contacts]: the translation's format codes differ"}},
        {"a text translated twice: the first stands",
         german + "[Done]\r\nFertig\r\n[Done]\r\nErledigt\r\n", 1252, {{"Done", "Fertig"}},
         {"name:6: [Done] is translated twice; the first translation stands"}},
        {"broken lines are skipped with a warning",
         german + "[Done\r\nFertig\r\nmehr\r\n[Error]\r\nFehler\r\n[]\r\nleer\r\n", 1252, {{"Error", "Fehler"}},
         {"name:4: an English text is written [like this]", "name:9: an empty English text"}},
        {"header: a line without a colon, a bad Locale (the texts are then read as the target's)",
         std::string(Head) + "Deutsch\r\nLocale: 07\r\n[Done]\r\nFertig\r\n", 1252, {{"Done", "Fertig"}},
         {"name:2: a header line is \"Key: value\"", "name:3: the Locale is four hexadecimal digits",
          "name: no Locale in the header and no UTF-8 byte-order mark; the texts are read as code page 1252"}},
        {"a Locale without an ANSI code page",
         std::string(Head) + "Locale: 0439\r\n[Done]\r\nFertig\r\n", 1252, {{"Done", "Fertig"}},
         {"name: the Locale 0439 has no ANSI code page known here"}},
        {"only the header", std::string(Head) + "Language: Deutsch\r\nLocale: 0407", 1252, {}, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Langpack pack;
        std::vector<std::string> warnings;
        std::string error;
        // Even a file with refused entries must return true; the warnings alone tell of them. A
        // failed ASSERT leaves the whole test, so the rows after it do not run.
        ASSERT_TRUE(ParseLangpack(c.content, "name", c.target, &pack, &warnings, &error)) << error;
        // The equal count and the lookups below together prove that the pack holds the listed
        // entries and nothing else, for example no entry for an untranslated text.
        EXPECT_EQ(pack.translations.size(), c.translations.size());
        for (const Translation& t : c.translations) {
            auto it = pack.translations.find(t.english);
            ASSERT_NE(it, pack.translations.end()) << t.english;
            EXPECT_EQ(it->second, t.translated) << t.english;
        }
        // This has to stop the test on a mismatch, because the loop below uses an index of one
        // list to read the other.
        ASSERT_EQ(warnings.size(), c.warnings.size()) << Describe(warnings);
        // Position 0 means the warning begins with the expected words. A row may therefore give
        // just the start of a long warning, but its file name and line number have to match.
        for (size_t i = 0; i < warnings.size(); ++i)
            EXPECT_EQ(warnings[i].find(c.warnings[i]), 0u) << warnings[i];
    }
}

// Header-only files show which code page the texts would be read as. The Locale decides unless
// there is a byte-order mark: 0419 alone gives 1251, and behind a mark it gives UTF-8 while the
// locale field still says 0419. Keys are taken in any letter case, and spaces around a value are
// dropped.
TEST(LangpackTest, HeaderFieldsAndTheCodePageRead)
{
    // 0C1A guards against choosing by the primary language alone: its low ten bits are 1A, the
    // same as those of Croatian, 041A, which uses 1250.
    struct Row {
        std::string content;
        const char* language;
        unsigned locale;
        int fileCodePage;
    } rows[] = {
        {std::string(Head) + "Language: Deutsch\r\nLocale: 0407\r\nAuthors: A\r\nPlugins-included: K_Quorbel.dll\r\n",
         "Deutsch", 0x0407, 1252},
        {std::string(Head) + "language:  Русский \r\nlocale: 0419\r\n", "Русский", 0x0419, 1251},
        {std::string(Head) + "Locale: 0405\r\n", "", 0x0405, 1250},
        {std::string(Head) + "Locale: 0C1A\r\n", "", 0x0C1A, 1251},     // Serbian, Cyrillic
        {std::string(Head) + "Locale: 0411\r\n", "", 0x0411, 932},
        {std::string(Bom) + Head + "Locale: 0419\r\n", "", 0x0419, devhost::CodePageUtf8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.content);
        // A new pack for each row, so a field the header does not set cannot keep the value of the
        // row before; the rows without a Language line expect an empty one.
        Langpack pack;
        std::vector<std::string> warnings;
        std::string error;
        ASSERT_TRUE(ParseLangpack(r.content, "name", 1252, &pack, &warnings, &error)) << error;
        EXPECT_EQ(pack.language, r.language);
        EXPECT_EQ(pack.locale, r.locale);
        EXPECT_EQ(pack.fileCodePage, r.fileCodePage);
        EXPECT_TRUE(warnings.empty()) << Describe(warnings);
    }
}

// Here the parse itself fails, unlike with a broken entry. The first line has to be the exact
// heading: another version number, or a blank line ahead of it, is enough to refuse the file.
TEST(LangpackTest, FilesThatAreNoLanguagePack)
{
    const char* rows[] = {
        "Done=Fertig\r\n",                              // the old format of our own
        "",
        "\xEF\xBB\xBF",
        "Miranda Language Pack Version 2\r\n[Done]\r\nFertig\r\n",
        "\r\nMiranda Language Pack Version 1\r\n",
    };
    for (const char* content : rows) {
        SCOPED_TRACE(content);
        Langpack pack;
        std::vector<std::string> warnings;
        std::string error;
        // The name passed in is the one the error must begin with, so a caller can pass whatever
        // the user should read there.
        EXPECT_FALSE(ParseLangpack(content, "de.txt", 1252, &pack, &warnings, &error));
        EXPECT_EQ(error.find("de.txt is not a language pack"), 0u) << error;
    }
}

// Takes the temporary folder and its helpers from HostTest; the tests above need no files and do
// without a fixture.
class LangpackFileTest : public HostTest {};

TEST_F(LangpackFileTest, ReadFromAFile)
{
    Langpack pack;
    std::vector<std::string> warnings;
    std::string error;
    std::string path = WriteTemp("langpack_deutsch.txt", std::string(Head) + "Locale: 0407\r\n[Done]\r\nFertig\r\n");
    ASSERT_TRUE(devhost::ReadLangpack(path, 1252, &pack, &warnings, &error)) << error;
    // at() throws when the entry is missing, which fails the test; operator[] would quietly add an
    // empty one.
    EXPECT_EQ(pack.translations.at("Done"), "Fertig");

    // A folder is a case apart from a missing file: on POSIX systems it can be opened for reading,
    // and only the read then fails. Both must end in the same message with the path in it.
    for (const std::string& bad : {TempPath("missing.txt"), folder_}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(devhost::ReadLangpack(bad, 1252, &pack, &warnings, &error));
        EXPECT_EQ(error.find("cannot read the translation file " + bad + ": "), 0u) << error;
    }
}

}  // namespace
