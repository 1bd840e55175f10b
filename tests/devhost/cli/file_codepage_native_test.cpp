// The `quorbel` program and the files' code page: the option FileCodePage
// stored and shown, --file-codepage for one run, the names kept as UTF-8 in
// both kinds of profile and given back in the file's code page, and the
// warning of a UTF-8 file that no code page is named for.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"


namespace {

using namespace cli_tests;

// The lines of a CLB file, each with its line end, sorted.
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(at, end - at));
        at = end;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The example's lines but the one the import refuses (its UIN holds a letter).
std::vector<std::string> GoodExampleLines()
{
    std::vector<std::string> lines;
    for (const std::string& l : Lines(ReadFileBytes(Example("contacts-1251.clb"))))
        if (l.find("5678x013") == std::string::npos)
            lines.push_back(l);
    return lines;
}

TEST_F(CliTest, TheFilesCodePageIsStoredAndShownAsAnOption)
{
    // The tenth option, shown with the nine also before the page stores it.
    EXPECT_NE(Ok({"options"}).out.find("FileCodePage       0 (not set)        0 (the system's bytes)"),
              std::string::npos)
        << Ok({"options"}).out;
    EXPECT_NE(Ok({"options", "--json"}).out.find(
                  "{\"name\": \"FileCodePage\", \"kind\": \"codepage\", \"value\": 0, \"default\": 0, \"set\": false}"),
              std::string::npos);
    Ok({"options", "FileCodePage=cp1251"});
    EXPECT_NE(Ok({"options"}).out.find("FileCodePage       1251 (windows-1251)  0 (the system's bytes)"),
              std::string::npos)
        << Ok({"options"}).out;
    EXPECT_NE(Ok({"options", "--json"}).out.find(
                  "{\"name\": \"FileCodePage\", \"kind\": \"codepage\", \"value\": 1251, \"default\": 0, \"set\": true}"),
              std::string::npos);
    Ok({"options", "filecodepage=utf-8"});
    EXPECT_NE(Ok({"options"}).out.find("65001 (UTF-8)"), std::string::npos);

    Outcome o = Quorbel({"options", "FileCodePage=Cyrillic"});
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("FileCodePage takes 0 (the names as the system's bytes), 65001 (UTF-8) or the number of an "
                         "ANSI code page"),
              std::string::npos)
        << o.err;
    o = Quorbel({"options", "FileCodes=1"});
    EXPECT_NE(o.err.find("IncHiddenContacts and FileCodePage"), std::string::npos) << o.err;
}

// The example in windows-1251 into a Western profile of each kind: the names
// are stored as UTF-8, and an export in 1251 gives every good line back,
// whether the code page is given for the run or stored; without it the
// export gives what an ANSI read of them gives.
TEST_F(CliTest, ABackupOfAnotherCodePageIsKeptAsUtf8AndExportedByteForByte)
{
    for (const char* kind : {"profile.db", "profile.dat"}) {
        SCOPED_TRACE(kind);
        std::vector<std::string> p = {"--profile", TempPath(std::string("x") + kind)};
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), p.begin(), p.end());
            return Quorbel(args);
        };
        Outcome o = run({"--file-codepage", "1251", "import", Example("contacts-1251.clb")});
        EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
        EXPECT_EQ(o.err.find("warning"), std::string::npos) << o.err;

        std::string out = TempPath("out.clb");
        o = run({"export", "--file-codepage", "1251", "--clb", out});
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(Lines(ReadFileBytes(out)), GoodExampleLines());

        EXPECT_EQ(run({"options", "FileCodePage=1251"}).exit, 0);
        o = run({"export", out});
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(Lines(ReadFileBytes(out)), GoodExampleLines());

        EXPECT_EQ(run({"options", "FileCodePage=0"}).exit, 0);
        o = run({"export", out});
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_NE(ReadFileBytes(out).find("??????;12345678;????;\r\n"), std::string::npos) << ReadFileBytes(out);
    }
    // The SQLite profile keeps them as UTF-8 texts.
    EXPECT_EQ(Query(TempPath("xprofile.db"), "SELECT count(*) FROM settings WHERE module = CAST('CList' AS BLOB) "
                                              "AND name = CAST('MyHandle' AS BLOB) AND type = 253"),
              "6");
    EXPECT_EQ(Query(TempPath("xprofile.db"), "SELECT count(*) FROM settings WHERE module = CAST('CListGroups' AS BLOB) AND type = 253"),
              "5");
}

// The listings show each name as the messenger does: a UTF-8 one as itself
// whatever the profile's code page, an ANSI one in that code page; and an
// export with no code page named writes what the plug-in writes in the
// messenger on a Western system (the messenger's test compares the same
// bytes): each Cyrillic letter as ?, every group with its number.
TEST_F(CliTest, ListingsShowNamesAsTheMessengerDoesAndTheDefaultExportIsTheDlls)
{
    for (const char* kind : {"profile.db", "profile.dat"}) {
        SCOPED_TRACE(kind);
        std::vector<std::string> p = {"--profile", TempPath(std::string("l") + kind)};
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), p.begin(), p.end());
            return Quorbel(args);
        };
        EXPECT_EQ(run({"--file-codepage", "1251", "import", Example("contacts-1251.clb")}).exit, ExitLineProblems);
        // The default CDB export is the messenger's.
        std::string cdb = TempPath("default.cdb");
        Outcome o = run({"export", cdb});
        EXPECT_EQ(o.exit, 0) << o.err;
        std::string expected;
        for (char c : ReadFileBytes(std::string(QUORBEL_SOURCE_DIR) + "/tests/messenger/expected-1251.cdb"))
            expected += static_cast<unsigned char>(c) >= 0xC0 ? '?' : c;
        EXPECT_EQ(ReadFileBytes(cdb), expected);
        EXPECT_NE((o.out + o.err).find("11 names lost characters that the system's code page 1252 lacks"),
                  std::string::npos)
            << o.out << o.err;

        EXPECT_EQ(run({"add", "ICQ", "99", "J\xc3\xbcrgen", "Freunde"}).exit, 0);   // ANSI, in windows-1252
        o = run({"contacts"});
        EXPECT_EQ(o.exit, 0) << o.err;
        for (const char* shown : {"Иван", "Друзья\\Школа", "Наташа: тестирование", "Jürgen", "Freunde"})
            EXPECT_NE(o.out.find(shown), std::string::npos) << shown << "\n" << o.out;
        EXPECT_EQ(o.out.find('?'), std::string::npos) << o.out;
        o = run({"contacts", "--json"});
        EXPECT_NE(o.out.find("\"nickname\": \"Иван\", \"group\": \"Друзья\""), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("\"nickname\": \"Jürgen\", \"group\": \"Freunde\""), std::string::npos) << o.out;
        o = run({"groups"});
        EXPECT_NE(o.out.find("4       Работа\n"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("Freunde"), std::string::npos) << o.out;
        o = run({"groups", "--json"});
        EXPECT_NE(o.out.find("{\"number\": 3, \"name\": \"Друзья\\\\Школа\"}"), std::string::npos) << o.out;

    }
}

TEST_F(CliTest, AUtf8FileWithNoCodePageNamedIsWarnedOfWithTheCure)
{
    const std::string line = "Freunde;123;J\xc3\xbcrgen;\r\n";
    std::string file = WriteTemp("linux.clb", line);
    Outcome o = Quorbel({"import", "--dry-run", file});
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), "quorbel: warning: " + file + " reads as UTF-8, but the profile's code page is 1252 "
                     "(windows-1252) and no code page is named for the files: its letters outside ASCII would be "
                     "stored as other letters; name its code page for the import with --file-codepage 65001, or store "
                     "it with 'quorbel options FileCodePage=65001'\n");
    // Named, it is imported as it reads, with no warning, and given back.
    o = Quorbel({"--file-codepage", "65001", "import", file});
    EXPECT_EQ(o.err, "");
    std::string out = TempPath("back.clb");
    Ok({"--file-codepage", "utf-8", "export", out});
    EXPECT_EQ(ReadFileBytes(out), line);
    // In windows-1252 the name is one the profile's code page holds.
    Ok({"export", out});
    EXPECT_EQ(ReadFileBytes(out), "Freunde;123;J\xfcrgen;\r\n");
    // A file of ASCII alone, or one of the profile's own code page, is nothing to warn of.
    EXPECT_EQ(Quorbel({"import", WriteTemp("ascii.clb", "Freunde;124;Jo;\r\n")}).err, "");
    EXPECT_EQ(Quorbel({"import", WriteTemp("ansi.clb", "Freunde;125;J\xfcrgen;\r\n")}).err, "");
    // Another code page named for a UTF-8 file is warned of too.
    o = Quorbel({"--file-codepage", "1251", "import", "--dry-run", file});
    EXPECT_NE(o.err.find("reads as UTF-8, but the files' code page is named as 1251"), std::string::npos) << o.err;
}

}  // namespace
