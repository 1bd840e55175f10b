// What the `quorbel` program shows: texts escaped as their code page has them, --quiet, a translation.
#include <string>
#include <vector>

#include "devhost/cli/output.h"
#include "tests/support/cli_run.h"
#include "tests/support/printed.h"

namespace {

using namespace cli_tests;

// The table a listing fills cell by cell prints as the table of rows does:
// widths by the widest cell in letters, not bytes, the trailing spaces of a
// line cut, an empty last column, and a column wider than its heading.
TEST(TableTest, ATableFilledCellByCellPrintsAsATableOfRows)
{
    const std::vector<std::vector<std::string>> rows = {
        {"PROTOCOL", "UIN/JID", "NICKNAME", "GROUP"},
        {"ICQ", "123456789", "K\xc3\xb6ln", ""},
        {"JABBER", "a@b", "", ""},
        {"-", "", "Anna  ", "Friends\\Work"},
        {"ICQ", "1", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0 long", "x"},
    };
    quorbel_cli::Table table(4);
    for (const auto& row : rows)
        for (const std::string& cell : row)
            table.Add(cell);
    EXPECT_EQ(table.Rows(), rows.size());
    const std::string expected = testing_support::PrintedBy([&] { quorbel_cli::PrintTable(rows); });
    EXPECT_EQ(testing_support::PrintedBy([&] { table.Print(); }), expected);
    EXPECT_NE(expected.find("JABBER    a@b\n"), std::string::npos) << expected;
}

TEST_F(CliTest, TheMessengersLanguagePackTranslates)
{
    Outcome o = Quorbel({"--langpack", Example("langpack_german.txt"), "import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.out, "[Fertig] 10 Kontakte importiert\n         Die Datenbank enth\xc3\xa4lt 10 Kontakte\n");
    EXPECT_NE(o.err.find("[8x] Ung\xc3\xbcltige UIN in Zeile 6\n"), std::string::npos) << o.err;

    // An entry that cannot be used is named, and its English text shows.
    std::string lang = WriteTemp("langpack_russian.txt",
                                 "Miranda Language Pack Version 1\r\n"
                                 "Language: Russian\r\n"
                                 "Locale: 0419\r\n"
                                 "[Done]\r\n"
                                 "\xC3\xEE\xF2\xEE\xE2\xEE\r\n"
                                 "[%d contacts imported\\nThere are %d contacts in the database]\r\n"
                                 "%s\r\n");
    o = Quorbel({"--langpack", lang, "import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.out, "[Done] 0 contacts imported\n       There are 10 contacts in the database\n");
    EXPECT_NE(o.err.find(lang + ":4: [Done]: holds characters that code page 1252 lacks"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(lang + ":6: [%d contacts imported\\nThere are %d contacts in the database]: the "
                                "translation's format codes differ"),
              std::string::npos)
        << o.err;

    std::string old = WriteTemp("de.lang", "Done=Fertig\r\n");
    o = Quorbel({"--langpack", old, "contacts"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find(old + " is not a language pack: its first line must be \"Miranda Language Pack Version 1\""),
              std::string::npos)
        << o.err;
}

TEST_F(CliTest, TablesShowControlCharactersEscaped)
{
    // ESC sequences, BEL, and the 8-bit CSI as a byte and as UTF-8.
    WriteTemp("esc.clb",
              "Bad\x1b[2J;5;\x1b]0Xtitle\x07 x\x9b"
              "31m;\r\n"
              "U\xc2\x9b"
              "1m;6;\xc2\x9b"
              "2J ok;\r\n");
    Ok({"import", TempPath("esc.clb")});
    // In windows-1252, the profile's code page, 0x9B is a letter ("\xe2\x80\xba"), not a control.
    EXPECT_EQ(Ok({"contacts"}).out,
              "PROTOCOL  UIN/JID  NICKNAME                GROUP\n"
              "ICQ       5        \\x1b]0Xtitle\\x07 x\xe2\x80\xba" "31m  Bad\\x1b[2J\n"
              "ICQ       6        \xc3\x82\xe2\x80\xba" "2J ok                 U\xc3\x82\xe2\x80\xba" "1m\n");
    // JSON escapes them its own way.
    std::string json = Ok({"contacts", "--json"}).out;
    EXPECT_NE(json.find("\"nickname\": \"\\u001b]0Xtitle\\u0007 x\xe2\x80\xba" "31m\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"nickname\": \"\xc3\x82\xe2\x80\xba" "2J ok\""), std::string::npos) << json;
}

TEST_F(CliTest, TablesAndMessagesEscapeOnlyWhatTheCodePageLeavesUndefinedOrMakesAControl)
{
    struct Case {
        int codePage;
        const char* group;       // as the profile holds it
        const char* shown;       // in the groups table
    } cases[] = {
        {1252, "\x8a\xe1rka \x8e" "ena \x84\x93\x97\x80", "\xc5\xa0\xc3\xa1rka \xc5\xbd" "ena \xe2\x80\x9e\xe2\x80\x9c\xe2\x80\x94\xe2\x82\xac"},
        {1252, "left \x81 undefined", "left \\x81 undefined"},
        {1252, "bell\x07 esc\x1b[31m del\x7f", "bell\\x07 esc\\x1b[31m del\\x7f"},
        {1251, "\x8a\x80\x8f", "\xd0\x89\xd0\x82\xd0\x8f"},
        {1251, "\x98", "\\x98"},
        // Latin-1 makes 0x80 to 0x9F the C1 controls: 0x9B is the 8-bit CSI.
        {819, "csi\x9b" "31m \xc2\x9b \xe9t\xe9", "csi\\x9b" "31m \xc3\x82\\x9b \xc3\xa9t\xc3\xa9"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        std::string profile = TempPath("cp-" + std::to_string(++n) + ".db");
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--profile", profile});
            Child child = Spawn(args);
            return Finish(child);
        };
        ASSERT_EQ(run({"codepage", std::to_string(c.codePage)}).exit, 0);
        ASSERT_EQ(run({"import", WriteTemp("cp.clb", std::string(c.group) + ";1;x;\r\n")}).exit, 0);
        EXPECT_EQ(run({"groups"}).out, std::string("NUMBER  GROUP\n2       ") + c.shown + "\n");
    }

    // The issue's own words: the message of add too.
    ASSERT_EQ(Quorbel({"codepage", "1250"}).exit, 0);
    Outcome o = Quorbel({"add", "ICQ", "2", "\xc5\xa0\xc3\xa1rka", "\xc5\xbd" "ena"});
    EXPECT_EQ(o.out, "Added the ICQ contact 2 \"\xc5\xa0\xc3\xa1rka\" in the group \xc5\xbd" "ena.\n") << o.err;
}

TEST_F(CliTest, FileNamesInTheCommandLinesOwnMessagesAreEscaped)
{
    const std::string name = TempPath("x-\x1b[31mRED\x07.clb");
    const std::string shown = TempPath("x-\\x1b[31mRED\\x07.clb");
    const std::vector<std::string> commands[] = {
        {"import", name},
        {"convert", name, TempPath("out.cdb")},
        {"--langpack", name, "import", Example("contacts.clb")},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        Outcome o = Quorbel(args);
        EXPECT_NE(o.exit, 0);
        EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\x07'), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(shown), std::string::npos) << o.err;
    }
    Child child = Spawn({"--profile", TempPath("no-such/\x1b]0;t\x07/p.db"), "contacts"});
    Outcome o = Finish(child);
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
}

TEST_F(CliTest, QuietShowsOnlyWhatWentWrong)
{
    Outcome o = Quorbel({"--quiet", "import", Example("contacts.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems);
    EXPECT_EQ(o.out, "");
    // The refused lines, not the warning of line 10.
    EXPECT_EQ(o.err,
              "[8x] Invalid UIN on line 6\n"
              "[CR LF] Syntax error, early line break on line 10\n"
              "[  ] Too long UIN on line 12\n"
              "[;;] Syntax error, too many \";\" characters on line 14\n");
    o = Quorbel({"-q", "add", "ICQ", "5", "Five"});
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.out + o.err, "");
    o = Quorbel({"--quiet", "export", TempPath("out.cdb")});
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.out + o.err, "");
    o = Quorbel({"--quiet", "import", TempPath("missing.clb")});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("cannot import"), std::string::npos) << o.err;
}

}  // namespace
