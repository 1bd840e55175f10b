// The stand-in's code pages: a profile's bytes, UTF-8 and back, the code
// pages the user names and is offered, and the ANSI read the database gives.
#include <gtest/gtest.h>

#include "devhost/text/codepage.h"
#include "devhost/text/iconv_converter.h"
#include "devhost/text/system_conversion.h"
#include "devhost/text/user_codepage.h"

namespace {

TEST(CodePageTest, EachCodePageTakesItsOwnLettersAndNamesOneItCannotHold)
{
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
        ASSERT_TRUE(devhost::EncodeCodePage(std::string("A;") + c.utf8, c.cp, &bytes, &error)) << error;
        EXPECT_EQ(bytes, std::string("A;") + c.bytes);
        EXPECT_EQ(devhost::DecodeCodePage(bytes, c.cp, devhost::UndefinedByte::Escape), std::string("A;") + c.utf8);

        bytes = "unchanged";
        EXPECT_FALSE(devhost::EncodeCodePage(std::string(c.utf8) + c.foreign + "x", c.cp, &bytes, &error));
        EXPECT_EQ(bytes, "unchanged");
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find("the character \""), 0u) << error;
    }
}

TEST(CodePageTest, BytesTheCodePageLeavesUndefinedAreShownNotDropped)
{
    // 0x81 is undefined in windows-1252, 0x98 in windows-1251.
    EXPECT_EQ(devhost::DecodeCodePage("a\x81" "b", 1252, devhost::UndefinedByte::Escape), "a\\x81b");
    EXPECT_EQ(devhost::DecodeCodePage("a\x98\xc0", 1251, devhost::UndefinedByte::Replace), "a\xef\xbf\xbd\xd0\x90");
    EXPECT_EQ(devhost::DecodeCodePage("", 1251, devhost::UndefinedByte::Replace), "");
}

TEST(CodePageTest, TextThatIsNotUtf8IsRefused)
{
    std::string bytes, error;
    for (const char* bad : {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(devhost::EncodeCodePage(bad, 1252, &bytes, &error));
        EXPECT_EQ(error, "the text is not valid UTF-8");
    }
}

TEST(CodePageTest, CodePagesAreReadByNumberOrNameAndCheckedAgainstIconv)
{
    struct Case {
        const char* text;
        int cp;                      // 0: refused
    } cases[] = {
        {"1251", 1251}, {"cp1250", 1250}, {"CP866", 866}, {"windows-1257", 1257}, {"Windows-1253", 1253},
        {"65001", 0}, {"cp65001", 0}, // UTF-8, which iconv knows, is no ANSI code page
        {"37", 0},                   // EBCDIC: the CLB format's ";" would not be ";"
        {"0", 0}, {"", 0}, {"12a", 0}, {"windows-", 0}, {"-1252", 0}, {"9999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int cp = -1;
        std::string error;
        EXPECT_EQ(devhost::ParseCodePage(c.text, &cp, &error), c.cp != 0) << error;
        if (c.cp != 0)
            EXPECT_EQ(cp, c.cp);
        else
            EXPECT_NE(error.find("is not a code page that can be used"), std::string::npos);
    }
}

// UTF-8 has one name for iconv, with which texts convert to and from it,
// and still cannot be a profile's code page: its refusal is the one of any
// other code page that cannot be used.
TEST(CodePageTest, Utf8ConvertsButIsRefusedAsAProfilesCodePage)
{
    EXPECT_EQ(devhost::IconvName(devhost::CodePageUtf8), "UTF-8");
    EXPECT_EQ(devhost::IconvName(1251), "CP1251");
    std::string utf8;
    ASSERT_TRUE(devhost::ConvertCodePage("\xcf\xf0", 1251, devhost::CodePageUtf8, &utf8));
    EXPECT_EQ(utf8, "\xd0\x9f\xd1\x80");
    EXPECT_TRUE(devhost::RunConverter(devhost::IconvName(devhost::CodePageUtf8), "UTF-8").Usable());

    EXPECT_FALSE(devhost::CodePageUsable(devhost::CodePageUtf8));
    EXPECT_EQ(devhost::CodePageName(devhost::CodePageUtf8), "UTF-8");
    int cp = -1;
    std::string refused, other;
    EXPECT_FALSE(devhost::ParseCodePage("65001", &cp, &refused));
    EXPECT_FALSE(devhost::ParseCodePage("37", &cp, &other));
    EXPECT_EQ(cp, -1);
    EXPECT_EQ(refused.substr(refused.find(':')), other.substr(other.find(':')));
}

// The offered code pages are the ones a refusal names, and each can be used.
TEST(CodePageTest, EachOfferedCodePageIsTakenAndARefusalNamesThemAll)
{
    std::string error;
    int cp = 0;
    ASSERT_FALSE(devhost::ParseCodePage("koi8", &cp, &error));
    EXPECT_EQ(error, "\"koi8\" is not a code page that can be used: give the number of an ANSI code page, such as 1252 "
                     "(Western European), 1250 (Central European), 1251 (Cyrillic), 1253 (Greek), 1254 (Turkish), "
                     "1257 (Baltic), or of 866 (DOS Cyrillic)");
    for (const devhost::OfferedCodePage& offered : devhost::OfferedCodePages) {
        SCOPED_TRACE(offered.number);
        std::string why;
        EXPECT_TRUE(devhost::ParseCodePage(std::to_string(offered.number), &cp, &why)) << why;
        EXPECT_EQ(cp, offered.number);
        EXPECT_NE(error.find(std::to_string(offered.number) + " (" + offered.name + ")"), std::string::npos);
    }
}

// What the database gives for an ANSI read of a UTF-8 text: a ? for each
// character the code page lacks, never a look-alike, and whether it lost
// any; the same answer as the conversion between code pages gives.
TEST(CodePageTest, AnAnsiReadSaysWhetherTheTextFitsAsTheCodePageConversionDoes)
{
    struct Case {
        const char* what;
        int cp;
        std::string utf8;
        std::string ansi;            // empty: not looked at
        bool fits;
    } cases[] = {
        {"letters of the code page", 1251, "\xd0\x9f\xd1\x80\xd0\xb8 \xe2\x84\x96", "\xcf\xf0\xe8 \xb9", true},
        {"ASCII", 1252, "Anna", "Anna", true},
        {"nothing", 1252, "", "", true},
        {"a letter it lacks", 1251, "Zo\xc3\xab", "Zo?", false},
        {"a letter with a look-alike", 1252, "\xc4\x81" "b", "?b", false},
        {"a byte that is no UTF-8", 1252, "a\xff" "b", "", false},
        {"a character past 16 bits", 1252, "\xf0\x9f\x98\x80", "", false},
        {"the replacement character itself", 1251, "\xef\xbf\xbd", "?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool fits = !c.fits;
        std::string ansi = devhost::AnsiOfUtf8(c.utf8, c.cp, &fits);
        EXPECT_EQ(fits, c.fits);
        if (!c.ansi.empty() || c.utf8.empty()) {
            EXPECT_EQ(ansi, c.ansi);
        }
        std::string converted;
        EXPECT_EQ(devhost::ConvertCodePage(c.utf8, devhost::CodePageUtf8, c.cp, &converted), c.fits);
        if (c.fits) {
            EXPECT_EQ(converted, ansi);
        }
    }
}

}  // namespace
