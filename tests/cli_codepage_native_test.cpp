// The command line's code page conversions: profile bytes, UTF-8 and back.
#include <gtest/gtest.h>

#include "devhost/cli/terminal_codepage.h"

namespace {

using namespace quorbel_cli;

TEST(CodePageTest, EachCodePageTakesItsOwnLettersAndNamesOneItCannotHold)
{
    // The utf8 and bytes members are the same text in two encodings, checked in both directions.
    // Some literals are split, as between \xb3 and d: written together, the d would be read as one
    // more hex digit of the escape.
    struct Case {
        int cp;
        const char* utf8;
        const char* bytes;           // as Windows' table of the code page has them
        const char* foreign;         // a character the code page lacks
        const char* says;
    } cases[] = {
        {1250, "\xc5\x81\xc3\xb3" "d\xc5\xba", "\xa3\xf3" "d\x9f", "\xd0\x96", "\"\xd0\x96\" (U+0416) is not in the code page 1250 (windows-1250)"},
        {1251, "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80", "\xcf\xb8\xf2\xf0", "\xc3\xa9", "\"\xc3\xa9\" (U+00E9) is not in the code page 1251 (windows-1251)"},
        {1252, "Zo\xc3\xab \xe2\x82\xac", "Zo\xeb \x80", "\xd0\x9f", "\"\xd0\x9f\" (U+041F) is not in the code page 1252 (windows-1252)"},
        {1253, "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1", "\xc1\xe8\xde\xed\xe1", "\xd0\x9f", "(U+041F) is not in the code page 1253 (windows-1253)"},
        {1254, "\xc4\xb0stanbul \xc5\x9f", "\xddstanbul \xfe", "\xd0\x9f", "(U+041F) is not in the code page 1254 (windows-1254)"},
        {1257, "R\xc4\xab" "ga \xc4\x81", "R\xee" "ga \xe2", "\xd0\x9f", "(U+041F) is not in the code page 1257 (windows-1257)"},
        {866, "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", "\x88\xa2\xa0\xad", "\xc3\xa9", "(U+00E9) is not in the code page 866 (CP866)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_TRUE(devhost::CodePageUsable(c.cp));
        std::string bytes = "unchanged", error;
        // The A; in front shows that plain ASCII, the CLB separator included, keeps its byte
        // values in each of these code pages.
        ASSERT_TRUE(devhost::EncodeCodePage(std::string("A;") + c.utf8, c.cp, &bytes, &error)) << error;
        EXPECT_EQ(bytes, std::string("A;") + c.bytes);
        EXPECT_EQ(devhost::DecodeCodePage(bytes, c.cp, devhost::UndefinedByte::Escape), std::string("A;") + c.utf8);

        bytes = "unchanged";
        EXPECT_FALSE(devhost::EncodeCodePage(std::string(c.utf8) + c.foreign + "x", c.cp, &bytes, &error));
        // The foreign character comes after text that can be encoded, and still nothing of that
        // text reaches bytes: a failed call leaves the output as it was.
        EXPECT_EQ(bytes, "unchanged");
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find("the character \""), 0u) << error;
    }
}

TEST(CodePageTest, BytesTheCodePageLeavesUndefinedAreShownNotDropped)
{
    // 0x81 is undefined in windows-1252, 0x98 in windows-1251.
    EXPECT_EQ(devhost::DecodeCodePage("a\x81" "b", 1252, devhost::UndefinedByte::Escape), "a\\x81b");
    // Escape writes the byte as the four characters \x81, while Replace gives U+FFFD, in UTF-8 EF
    // BF BD. The 0xC0 behind it is still decoded, to U+0410.
    EXPECT_EQ(devhost::DecodeCodePage("a\x98\xc0", 1251, devhost::UndefinedByte::Replace), "a\xef\xbf\xbd\xd0\x90");
    EXPECT_EQ(devhost::DecodeCodePage("", 1251, devhost::UndefinedByte::Replace), "");
}

TEST(CodePageTest, TextThatIsNotUtf8IsRefused)
{
    std::string bytes, error;
    // A byte that never occurs in UTF-8, a sequence cut short, an overlong form of the slash, and
    // a surrogate. The last two would pass a check that looked only for a lead byte and enough
    // continuation bytes.
    for (const char* bad : {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(devhost::EncodeCodePage(bad, 1252, &bytes, &error));
        EXPECT_EQ(error, "the text is not valid UTF-8");
    }
}

TEST(CodePageTest, CodePagesAreReadByNumberOrNameAndCheckedAgainstIconv)
{
    // The prefixes cp and windows- are taken in small or capital letters, and a number must follow
    // with nothing behind it: 12a and a bare windows- are refused.
    struct Case {
        const char* text;
        int cp;                      // 0: refused
    } cases[] = {
        {"1251", 1251}, {"cp1250", 1250}, {"CP866", 866}, {"windows-1257", 1257}, {"Windows-1253", 1253},
        {"65001", 0},                // no single-byte code page, and no name iconv knows
        {"37", 0},                   // EBCDIC: the CLB format's ";" would not be ";"
        {"0", 0}, {"", 0}, {"12a", 0}, {"windows-", 0}, {"-1252", 0}, {"9999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No code page has this number, so an accepted text whose number is not stored fails the
        // comparison.
        int cp = -1;
        std::string error;
        EXPECT_EQ(devhost::ParseCodePage(c.text, &cp, &error), c.cp != 0) << error;
        if (c.cp != 0)
            EXPECT_EQ(cp, c.cp);
        else
            EXPECT_NE(error.find("is not a code page that can be used"), std::string::npos);
    }
}

}  // namespace
