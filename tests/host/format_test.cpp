// The plug-in's formatting: which translations of a format text may stand in
// for it, and the bounded formatter.
#include "host/format.h"

#include <cstring>
#include <string>

#include "tests/support/fixture.h"

namespace {

// Checks three functions: SameConversions on pairs of texts, TranslateFormat against translations
// put into the fixture's host, and FormatBounded on buffers with known bytes around the result.
// The first decides by the kinds and order of conversions, and the second shows the effect: a
// translation that differs there is passed over for the original text. Only the translation test
// needs the host; the other two run without a fixture.
class FormatTest : public HostTest {};

TEST(SameConversionsTest, TableOfCases)
{
    struct {
        const char* name;
        const char* a;
        const char* b;
        // Compared by value, so a match must give exactly 1, not just something nonzero.
        int same;
    } rows[] = {
        {"%d and %d", "%d contacts", "%d Kontakte", 1},
        {"%i reads as %d", "%d of %d", "%i von %i", 1},
        {"%ld is no %d", "%ld", "%d", 0},
        {"%ld and %li", "%ld", "%li", 1},
        {"%u is no %d", "%u", "%d", 0},
        {"%s is no %d", "%s", "%d", 0},
        {"the same kinds in another order", "%s on line %d", "%d: %s", 0},
        {"one conversion fewer", "%d and %d", "%d", 0},
        {"%% is no conversion", "100%% %d", "%d (100 %%)", 1},
        {"%%d is a percent sign and a d", "%%d", "no conversion", 1},
        {"a width is not looked at", "%5d", "%d", 1},
        {"flags and precision are not looked at", "%-08d %+ #d %.3s", "%d %d %s", 1},
        {"a dangling % matches nothing", "100 %", "100", 0},
        {"a dangling % against a conversion", "%", "%d", 0},
        {"a dangling % after a conversion", "%d %", "%d", 0},
        {"no conversions at all", "Done", "Fertig", 1},
        {"two null texts", nullptr, nullptr, 1},
        {"a null text takes nothing", nullptr, "plain", 1},
        {"a null text against a conversion", nullptr, "%d", 0},
        {"a conversion against a null text", "%s", nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SameConversions(row.a, row.b), row.same);
        // Swapping the arguments also covers cases the table lists one way only, such as a plain
        // text against null.
        EXPECT_EQ(SameConversions(row.b, row.a), row.same) << "either way round";
    }
}

TEST_F(FormatTest, ATranslationStandsOnlyWithTheSameConversions)
{
    // The plug-in's own texts: the fixture checks that each is in the template.
    const char* imported = "%d contacts imported\nThere are %d contacts in the database";
    const char* saved = "%d contacts saved\nThere are %d contacts in the database";
    // Accepted: %i and %5d both count as %d, so the arguments still fit.
    host().translations[imported] = "%i importiert, %5d in der Datenbank";
    // Refused: the swapped order would read the line number as a string pointer.
    host().translations["%s on line %d"] = "Zeile %d: %s";
    struct {
        const char* format;
        const char* used;
    } rows[] = {
        {imported, "%i importiert, %5d in der Datenbank"},
        {"%s on line %d", "%s on line %d"},
        {saved, saved},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_STREQ(TranslateFormat(row.format), row.used);
    }
}

TEST(FormatBoundedTest, CutsToTheBufferAndNeverWritesPastIt)
{
    constexpr char Sentinel = '\xcc';
    struct {
        const char* name;
        // Counts the NUL: size 7 leaves room for six letters, "abcdef".
        size_t outSize;
        std::string text;
        std::string expected;
    } rows[] = {
        {"room to spare", 12, "abcdefg", "abcdefg"},
        {"exactly fitting", 8, "abcdefg", "abcdefg"},
        {"one short", 7, "abcdefg", "abcdef"},
        {"room for the NUL alone", 1, "abcdefg", ""},
        {"the formatter's own limit", 2 * WsprintfLimit, std::string(2 * WsprintfLimit, 'x'),
         std::string(WsprintfLimit - 1, 'x')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The four extra bytes lie past the size given to the formatter, so an overrun changes
        // them without leaving the string.
        std::string buffer(row.outSize + 4, Sentinel);
        FormatBounded(&buffer[0], row.outSize, "%s", row.text.c_str());
        EXPECT_EQ(std::string(buffer.c_str()), row.expected);
        // With size 7 the buffer has 11 bytes: six letters, the NUL and four sentinels. With size
        // 12 the unused bytes inside the buffer are checked too.
        EXPECT_EQ(buffer.substr(row.expected.size() + 1), std::string(buffer.size() - row.expected.size() - 1, Sentinel))
            << "nothing after the NUL is written";
    }
    // Size 0 has no room even for a NUL, so it cannot be a table row, where the result is read up
    // to one.
    char untouched[4];
    memset(untouched, Sentinel, sizeof untouched);
    FormatBounded(untouched, 0, "%s", "abc");
    EXPECT_EQ(std::string(untouched, sizeof untouched), std::string(sizeof untouched, Sentinel)) << "size 0";
    char number[16];
    // 4000000000 is above the signed 32-bit maximum, so treating %u as %d would print a negative
    // number.
    FormatBounded(number, sizeof number, "%d;%u", -5, 4000000000u);
    EXPECT_STREQ(number, "-5;4000000000");
}

}  // namespace
