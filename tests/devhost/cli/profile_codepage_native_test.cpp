// The `quorbel` program and code pages: the bytes a profile keeps in its
// code page, what it cannot hold, changing it, the terminal's encoding, and
// translations and files in other encodings.
#include <iconv.h>
#include <string>

#include "tests/support/cli_run.h"

using testing_support::WriteFileBytes;

namespace {

using namespace cli_tests;

// Whether text is valid UTF-8, as JSON must be: iconv's own decoder says.
bool IsUtf8(const std::string& text)
{
    iconv_t cd = iconv_open("UTF-8", "UTF-8");
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    std::string out(text.size() + 16, '\0');
    char* o = &out[0];
    size_t outLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    return r != static_cast<size_t>(-1) && inLeft == 0;
}

TEST_F(CliTest, AProfileKeepsTheBytesOfItsCodePageAndShowsThemAsUtf8)
{
    struct Case {
        int cp;
        std::string file;            // a CLB file of that code page, as an export writes it
        std::vector<std::string> add;    // typed in UTF-8
        std::string groups;          // what `groups` shows
        std::string json;            // a piece of `contacts --json`
        std::string clb;             // the export after the add, in the code page
        std::string cdbLine;         // the added contact's CDB line
    } cases[] = {
        {1251,
         "\xc4\xf0\xf3\xe7\xfc\xff;12345;\xc8\xe2\xe0\xed;\r\n"
         "\xc4\xf0\xf3\xe7\xfc\xff\\\xd8\xea\xee\xeb\xe0;23456;\xce\xeb\xfc\xe3\xe0;\r\n",
         {"add", "ICQ", "999", "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80", "\xd0\x94\xd1\x80\xd1\x83\xd0\xb7\xd1\x8c\xd1\x8f"},
         "NUMBER  GROUP\n"
         "2       \xd0\x94\xd1\x80\xd1\x83\xd0\xb7\xd1\x8c\xd1\x8f\n"
         "3       \xd0\x94\xd1\x80\xd1\x83\xd0\xb7\xd1\x8c\xd1\x8f\\\xd0\xa8\xd0\xba\xd0\xbe\xd0\xbb\xd0\xb0\n",
         "\"nickname\": \"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\", \"group\": \"\xd0\x94\xd1\x80\xd1\x83\xd0\xb7\xd1\x8c\xd1\x8f\"",
         "\xc4\xf0\xf3\xe7\xfc\xff;999;\xcf\xb8\xf2\xf0;\r\n"
         "\xc4\xf0\xf3\xe7\xfc\xff;12345;\xc8\xe2\xe0\xed;\r\n"
         "\xc4\xf0\xf3\xe7\xfc\xff\\\xd8\xea\xee\xeb\xe0;23456;\xce\xeb\xfc\xe3\xe0;\r\n",
         "\xc4\xf0\xf3\xe7\xfc\xff;999;\xcf\xb8\xf2\xf0;2;0;0;ICQ;\r\n"},
        {1252,
         "Caf\xe9;12345;J\xfcrgen;\r\nCaf\xe9\\Schule;23456;Zo\xeb;\r\n",
         {"add", "ICQ", "999", "Ren\xc3\xa9" "e", "Caf\xc3\xa9"},
         "NUMBER  GROUP\n2       Caf\xc3\xa9\n3       Caf\xc3\xa9\\Schule\n",
         "\"nickname\": \"J\xc3\xbcrgen\", \"group\": \"Caf\xc3\xa9\"",
         "Caf\xe9;999;Ren\xe9" "e;\r\nCaf\xe9;12345;J\xfcrgen;\r\nCaf\xe9\\Schule;23456;Zo\xeb;\r\n",
         "Caf\xe9;999;Ren\xe9" "e;2;0;0;ICQ;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        remove(Profile().c_str());
        EXPECT_EQ(Ok({"codepage"}).out, "1252\n");
        if (c.cp != 1252)
            Ok({"codepage", std::to_string(c.cp)});
        EXPECT_EQ(Ok({"codepage"}).out, std::to_string(c.cp) + "\n");
        std::string in = WriteTemp("in.clb", c.file);
        Ok({"import", in});
        // Nothing converted on the plug-in's side: the file comes back as it was.
        Ok({"export", "--clb", TempPath("same.clb")});
        EXPECT_EQ(ReadFileBytes(TempPath("same.clb")), c.file);

        Ok(c.add);
        EXPECT_EQ(Ok({"groups"}).out, c.groups);
        std::string json = Ok({"contacts", "--json"}).out;
        EXPECT_TRUE(IsUtf8(json)) << json;
        EXPECT_NE(json.find(c.json), std::string::npos) << json;
        Ok({"export", "--clb", TempPath("out.clb")});
        EXPECT_EQ(ReadFileBytes(TempPath("out.clb")), c.clb);
        Ok({"export", "--cdb", TempPath("out.cdb")});
        std::string cdb = ReadFileBytes(TempPath("out.cdb"));
        EXPECT_NE(cdb.find(c.cdbLine), std::string::npos) << cdb;
        // Wholly the code page's bytes: no UTF-8 of what was typed.
        EXPECT_EQ(cdb.find(c.add[3]), std::string::npos) << cdb;
        EXPECT_EQ(cdb.find(c.add[4]), std::string::npos) << cdb;
    }
}

TEST_F(CliTest, ACharacterTheCodePageCannotHoldIsNamedAndNothingIsStored)
{
    Ok({"add", "ICQ", "1", "One", "Caf\xc3\xa9"});
    std::string before = State();
    const std::string petr = "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"add", "ICQ", "2", petr}, "the nickname \"" + petr + "\" cannot be stored in this profile: the character "
                                    "\"\xd0\x9f\" (U+041F) is not in the code page 1252 (windows-1252)"},
        {{"add", "ICQ", "2", "Two", "Caf\xc3\xa9\\" + petr}, "the group \"Caf\xc3\xa9\\" + petr + "\" cannot be stored"},
        {{"add", "JABBER", "\xd0\xb6@example.org", "Zh"}, "the character \"\xd0\xb6\" (U+0436) is not in the code page 1252"},
        {{"--codepage", "1253", "add", "ICQ", "2", "Caf\xc3\xa9"}, "(U+00E9) is not in the code page 1253 (windows-1253)"},
        {{"add", "ICQ", "2", "\xff"}, "the nickname \"\xff\" cannot be read: it is not valid UTF-8"},
        {{"codepage", "65001"}, "\"65001\" is not a code page that can be used"},
        {{"--codepage", "utf8", "contacts"}, "\"utf8\" is not a code page that can be used"},
        {{"--codepage", "1251", "codepage"}, "--codepage is for one run"},
        {{"--force", "contacts"}, "--force goes with codepage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome o = Quorbel(c.args);
        EXPECT_EQ(o.exit, 2) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(State(), before);
    }
    // The same name fits for one run in a code page that has it.
    Outcome o = Quorbel({"--codepage", "1251", "add", "ICQ", "2", petr});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(Ok({"codepage"}).out, "1252\n");
    EXPECT_EQ(Query(Profile(), "SELECT hex(nick) FROM contacts WHERE id = 2"), "CFB8F2F0");
}

TEST_F(CliTest, TheCodePageOfAProfileWithTextsAboveAsciiChangesOnlyWhenForced)
{
    Ok({"add", "ICQ", "1", "Ann", "Friends"});
    // A path is the file system's name, not a text of the code page.
    Ok({"options", "ClbPath=/home/\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd/backup.clb"});
    EXPECT_EQ(Ok({"codepage", "cp1251"}).out, "The profile's code page is now 1251 (windows-1251).\n");
    EXPECT_EQ(Ok({"codepage", "windows-1252"}).out, "The profile's code page is now 1252 (windows-1252).\n");
    Ok({"add", "ICQ", "2", "Zo\xc3\xab"});
    std::string before = State();

    Outcome o = Quorbel({"codepage", "1251"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("the code page stays 1252 (windows-1252): the profile holds 1 text with bytes of 0x80 and "
                         "above, which would read differently in windows-1251 (CList/MyHandle of contact 2 reads "
                         "\"Zo\xc3\xab\" now, and would read \"Zo\xd0\xbb\")"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("'quorbel codepage --force 1251': the bytes stay as they are, only their reading changes"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(Ok({"codepage"}).out, "1252\n");
    EXPECT_EQ(State(), before);

    o = Quorbel({"codepage", "--force", "1251"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "The profile's code page is now 1251 (windows-1251).\n");
    EXPECT_NE(o.err.find("keep their bytes and now read as windows-1251"), std::string::npos) << o.err;
    EXPECT_EQ(Ok({"codepage"}).out, "1251\n");
    EXPECT_EQ(Query(Profile(), "SELECT hex(nick) FROM contacts WHERE id = 2"),
              "5A6FEB");
    EXPECT_NE(Ok({"contacts"}).out.find("Zo\xd0\xbb"), std::string::npos);
}

TEST_F(CliTest, AProfileMadeBeforeProfilesHadACodePageReadsAsWindows1252)
{
    // What an earlier build left: the same schema, no code page setting, and
    // texts of the system it ran on.
    Ok({"add", "ICQ", "1", "Rene"});
    EXPECT_EQ(Query(Profile(), "SELECT count(*) FROM settings WHERE CAST(module AS TEXT) = 'Host'"), "0");
    Query(Profile(), "UPDATE contacts SET nick = X'52656EE9' WHERE id = 1");
    EXPECT_EQ(Ok({"codepage"}).out, "1252\n");
    EXPECT_EQ(Ok({"contacts"}).out, "PROTOCOL  UIN/JID  NICKNAME  GROUP\nICQ       1        Ren\xc3\xa9\n");
    EXPECT_NE(Ok({"contacts", "--json"}).out.find("\"nickname\": \"Ren\xc3\xa9\""), std::string::npos);
    // Reading it wrote nothing.
    EXPECT_EQ(Query(Profile(), "SELECT count(*) FROM settings WHERE CAST(module AS TEXT) = 'Host'"), "0");
}

TEST_F(CliTest, AStoredCodePageThatCannotBeUsedStopsTheRunUntilOneIsSet)
{
    Ok({"codepage", "1251"});
    Query(Profile(), "UPDATE settings SET number = 65001 WHERE CAST(module AS TEXT) = 'Host'");
    Outcome o = Quorbel({"contacts"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("the profile's code page (Host/CodePage = 65001) cannot be used"), std::string::npos) << o.err;
    EXPECT_EQ(Quorbel({"codepage"}).exit, 1);
    EXPECT_EQ(Quorbel({"--codepage", "1251", "contacts"}).exit, 0);
    Ok({"codepage", "1251"});
    EXPECT_EQ(Ok({"codepage"}).out, "1251\n");
}

TEST_F(CliTest, TranslationsAreConvertedIntoTheProfilesCodePage)
{
    // A UTF-8 pack (its byte-order mark says so), whatever its Locale.
    std::string lang = WriteTemp("langpack_russian.txt",
                                 "\xef\xbb\xbfMiranda Language Pack Version 1\r\n"
                                 "Locale: 0419\r\n"
                                 "[Done]\r\n"
                                 "\xd0\x93\xd0\xbe\xd1\x82\xd0\xbe\xd0\xb2\xd0\xbe\r\n");
    Outcome o = Quorbel({"--langpack", lang, "--codepage", "1251", "import", Example("contacts-1251.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_EQ(o.out.rfind("[\xd0\x93\xd0\xbe\xd1\x82\xd0\xbe\xd0\xb2\xd0\xbe] 6 contacts imported\n", 0), 0u) << o.out;
    // windows-1252 has no Cyrillic: the English text stands.
    o = Quorbel({"--langpack", lang, "import", Example("contacts-1251.clb")});
    EXPECT_EQ(o.exit, ExitLineProblems) << o.err;
    EXPECT_NE(o.err.find(lang + ":3: [Done]: holds characters that code page 1252 lacks"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.out.rfind("[Done] 0 contacts imported\n", 0), 0u) << o.out;
}

TEST_F(CliTest, TheTerminalsOwnEncodingIsReadAndWritten)
{
    // The C locale says ASCII, which nobody means: it is taken as UTF-8.
    Ok({"codepage", "1251"});
    Outcome o = Quorbel({"add", "ICQ", "4", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"}, {{"LC_ALL", "C"}});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "Added the ICQ contact 4 \"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\".\n");

    // A terminal in KOI8-R, from a locale made for the test.
    std::string locales = TempPath("locales");
    mkdir(locales.c_str(), 0755);
    std::string make = "localedef -i ru_RU -f KOI8-R " + locales + "/ru_RU.KOI8-R >/dev/null 2>&1";
    if (system(make.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot make a ru_RU.KOI8-R locale here (no ru_RU source or KOI8-R charmap)";
    const char* asan = getenv("ASAN_OPTIONS");
    // glibc keeps 25 bytes of a LOCPATH lookup for good; LeakSanitizer would
    // call that a leak of the program's.
    Env koi8 = {{"LOCPATH", locales},
                {"LC_ALL", "ru_RU.KOI8-R"},
                {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"}};
    const std::string petr = "\xf0\xa3\xd4\xd2", druzya = "\xe4\xd2\xd5\xda\xd8\xd1";   // KOI8-R
    o = Quorbel({"add", "ICQ", "5", petr, druzya}, koi8);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "Added the ICQ contact 5 \"" + petr + "\" in the group " + druzya + ".\n");
    EXPECT_EQ(Query(Profile(), "SELECT hex(nick) FROM contacts WHERE id = 2"), "CFB8F2F0");
    o = Quorbel({"groups"}, koi8);
    EXPECT_EQ(o.out, "NUMBER  GROUP\n2       " + druzya + "\n");
    // JSON stays UTF-8 whatever the terminal.
    o = Quorbel({"contacts", "--json"}, koi8);
    EXPECT_NE(o.out.find("\"nickname\": \"\xd0\x9f\xd1\x91\xd1\x82\xd1\x80\""), std::string::npos) << o.out;
    // What the terminal cannot show becomes "?": "\xeb" is "\xc3\xab" in windows-1252.
    Query(Profile(), "UPDATE contacts SET nick = X'5A6FEB' WHERE id = 1");
    o = Quorbel({"--codepage", "1252", "contacts"}, koi8);
    EXPECT_NE(o.out.find("ICQ       4        Zo?\n"), std::string::npos) << o.out;
}

TEST_F(CliTest, AFileWithAUtf8ByteOrderMarkIsImportedWithoutItAndWarnedOfOnAnAnsiProfile)
{
    Ok({"add", "ICQ", "1", "Anna", "Freunde"});
    std::string file = WriteTemp("utf8.clb", "\xef\xbb\xbf" "Freunde;123;J\xc3\xbcrgen;\r\n");
    Outcome o = Quorbel({"import", file});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.err, "quorbel: warning: " + file +
                         " is UTF-8 (it starts with a byte-order mark), but the profile's code page is 1252 "
                         "(windows-1252): its letters outside ASCII are stored as they are and will read wrongly\n");
    // The mark is no part of the group: the contact joins the group there is.
    EXPECT_EQ(Ok({"groups"}).out, "NUMBER  GROUP\n2       Freunde\n");
    // Without the mark there is nothing to warn of.
    o = Quorbel({"import", WriteTemp("plain.clb", "Freunde;124;Jo;\r\n")});
    EXPECT_EQ(o.err, "");
}

}  // namespace
