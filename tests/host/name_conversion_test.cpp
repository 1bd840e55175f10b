// Names between a named file code page and the database: the stand-in
// answering as the messenger's database does (its text types, its version
// text, an ANSI core in its place), and imports and exports that decode and
// encode names, count what a code page lacks, and find a group whatever
// type it is stored as. The system's code page is 1252 here, as in the
// messenger's default locale.
#include <cstring>
#include <string>
#include <vector>

#include "devhost/text/codepage.h"
#include "export/export.h"
#include "host/link.h"
#include "host/name_conversion.h"
#include "host/names.h"
#include "import/import.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"

using testing_support::ReadFileBytes;

namespace {

// A UTF-8 text in the code page (the test's literals are UTF-8).
std::string In(int codePage, const std::string& utf8)
{
    std::string out;
    EXPECT_TRUE(devhost::ConvertCodePage(utf8, devhost::CodePageUtf8, codePage, &out)) << utf8;
    return out;
}

class FileCodePageTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_EQ(host().CodePage(), 1252) << "these tests stand for a Western system's code page";
    }
    void Name(int codePage) { host().SetDword(nullptr, ModuleName, FileCodePageSetting, static_cast<DWORD>(codePage)); }
    void Clb() { host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0); }
    void Import(const std::string& bytes)
    {
        devhost::AnswerFileDialog(WriteTemp("in.clb", bytes));
        ImportContacts(0);
    }
    std::string Export()
    {
        std::string path = TempPath("out.txt");
        devhost::AnswerFileDialog(path);
        ExportContacts(0);
        return ReadFileBytes(path);
    }
    // "type:text" as the database keeps the setting; "-" when missing.
    std::string Kept(HANDLE contact, const char* module, const char* setting)
    {
        auto v = host().FindStored(contact, module, setting);
        return !v ? "-" : std::to_string(v->type) + ":" + v->text;
    }
    // The boxes but the summaries, since the last call.
    std::vector<std::string> Notices()
    {
        std::vector<std::string> all = Boxes(), out;
        for (size_t i = boxesSeen_; i < all.size(); ++i)
            if (all[i].rfind("Done|", 0) != 0 && all[i].rfind("Backup done|", 0) != 0)
                out.push_back(all[i]);
        boxesSeen_ = all.size();
        return out;
    }
    size_t boxesSeen_ = 0;
};

// What a read gives of a text kept as each type, as measured in the
// messenger: the type asked is not looked at; an ANSI text comes as it is
// kept, a UTF-8 one in the system's code page when every letter fits it with
// no look-alike, else in 16-bit characters.
TEST_F(FileCodePageTest, TheHostAnswersReadsAndWritesAsTheMessengersDatabase)
{
    const std::string cyrillic = "Друг", latin = "Café", zoe = "Zoë";
    struct {
        const char* what;
        int codePage;
        BYTE written;
        std::string text;       // as written
        BYTE given;
        std::string read;       // the bytes given, without the NUL
    } rows[] = {
        {"ANSI kept", 1252, DbvtText, In(1252, latin), DbvtText, In(1252, latin)},
        {"ANSI kept, in another code page's bytes", 1252, DbvtText, In(1251, cyrillic), DbvtText, In(1251, cyrillic)},
        {"UTF-8 that fits: ANSI", 1252, DbvtUtf8, latin, DbvtText, In(1252, latin)},
        {"UTF-8 that fits under 1251", 1251, DbvtUtf8, cyrillic, DbvtText, In(1251, cyrillic)},
        {"UTF-8 that does not fit: 16-bit", 1252, DbvtUtf8, "Д", DbvtWchar, std::string("\x14\x04", 2)},
        {"UTF-8 with a letter 1251 has only a look-alike of: 16-bit", 1251, DbvtUtf8, zoe, DbvtWchar,
         std::string("Z\0o\0\xeb\0", 6)},
        {"U+0098 under 1251: its undefined byte 0x98", 1251, DbvtUtf8, "\xc2\x98", DbvtText, "\x98"},
        {"16-bit written: kept as UTF-8", 1252, DbvtWchar, std::string("\x14\x04\xe9\x00", 4), DbvtWchar,
         std::string("\x14\x04\xe9\x00", 4)},
    };
    for (const auto& row : rows) {
        for (BYTE asked : {BYTE{0}, DbvtText, DbvtUtf8, DbvtWchar}) {
            SCOPED_TRACE(std::string(row.what) + ", asked " + std::to_string(asked));
            ResetHost();
            host().SetCodePage(row.codePage);
            std::string written = row.text;
            written.append(2, '\0');
            DBVARIANT v = {};
            v.type = row.written;
            v.text = &written[0];
            WriteSetting(nullptr, "QTest", "t", v);
            EXPECT_EQ(host().FindStored(nullptr, "QTest", "t")->type, row.written == DbvtText ? DbvtText : DbvtUtf8);

            DBVARIANT out = {};
            out.type = asked;
            ASSERT_EQ(ReadSetting(nullptr, "QTest", "t", &out), 0);
            EXPECT_EQ(out.type, row.given);
            size_t width = out.type == DbvtWchar ? 2 : 1;
            EXPECT_EQ(std::string(out.text, out.textLength * width), row.read);
            FreeSetting(&out);
            EXPECT_EQ(host().OutstandingTexts(), 0);
            EXPECT_EQ(host().BadFrees(), 0);
        }
    }
}

// The display name: with no flags as an ANSI text, with the Unicode flag
// in 16-bit characters; the user's name first, else the protocol's nickname.
TEST_F(FileCodePageTest, TheDisplayNameServiceGivesAnsiOrUnicodeAsAsked)
{
    HANDLE own = Icq(1, "x"), protocols = host().AddContact();
    host().Set(own, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, "Ник"});
    host().SetDword(protocols, "ICQ", "UIN", 2);
    host().SetText(protocols, "Protocol", "p", "ICQ");
    host().SetText(protocols, "ICQ", "Nick", In(1252, "Café"));
    auto wide = [](INT_PTR name) {
        std::string bytes;
        for (const WCHAR* c = reinterpret_cast<const WCHAR*>(name); *c != 0; ++c) {
            bytes += static_cast<char>(*c & 0xff);
            bytes += static_cast<char>(*c >> 8);
        }
        return bytes;
    };
    EXPECT_STREQ(reinterpret_cast<const char*>(CallHost(SvcGetContactDisplayName, reinterpret_cast<WPARAM>(own), 0)),
                 "???");
    // Windows' look-alike letters for what the code page lacks.
    struct {
        int codePage;
        const char* stored;
        std::string given;
    } rows[] = {
        {1251, "Zoë", "Zoe"},
        {1251, "Dvořák Ник", "Dvorak " + In(1251, "Ник")},
        {1252, "Zoë Æ", In(1252, "Zoë Æ")},
        {1252, "Ник ß", "??? " + In(1252, "ß")},
        {1250, "Đuro Œ", In(1250, "Đ") + "uro ?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        host().SetCodePage(row.codePage);
        host().Set(own, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, row.stored});
        EXPECT_EQ(reinterpret_cast<const char*>(CallHost(SvcGetContactDisplayName, reinterpret_cast<WPARAM>(own), 0)),
                  row.given);
    }
    host().SetCodePage(1252);
    host().Set(own, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, "Ник"});
    EXPECT_EQ(wide(CallHost(SvcGetContactDisplayName, reinterpret_cast<WPARAM>(own), 2)),
              std::string("\x1d\x04\x38\x04\x3a\x04", 6));
    EXPECT_STREQ(reinterpret_cast<const char*>(CallHost(SvcGetContactDisplayName, reinterpret_cast<WPARAM>(protocols), 0)),
                 In(1252, "Café").c_str());
    EXPECT_EQ(wide(CallHost(SvcGetContactDisplayName, reinterpret_cast<WPARAM>(protocols), 2)),
              std::string("C\0a\0f\0\xe9\0", 8));
}

TEST_F(FileCodePageTest, TheVersionTextSaysWhetherTheHostIsAUnicodeCore)
{
    EXPECT_EQ(HostIsUnicodeCore(), 1);
    host().SetUnicodeCore(false);
    EXPECT_EQ(HostIsUnicodeCore(), 0);
    char small[4] = "";
    EXPECT_EQ(CallHost(SvcGetVersionText, sizeof small, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_STREQ(small, "0.9");
    ResetHost();
    EXPECT_EQ(HostIsUnicodeCore(), 1);
}

// A windows-1251 backup on a Western system: the names go in as UTF-8, the
// groups too (with their flag byte), and the export gives the bytes back.
TEST_F(FileCodePageTest, ABackupOfAnotherCodePageGoesInAsUtf8AndComesBackByteForByte)
{
    const std::string backup = In(1251, "Друзья;12345678;Иван;\r\n"
                                         "Друзья\\Школа;23456789;Ольга;\r\n"
                                         "General;34567890;Unknown;\r\n"
                                         "Работа;45678901;Наташа: тестирование;\r\n");
    Name(1251);
    Clb();
    Import(backup);
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(Kept(all[0], "CList", "MyHandle"), "253:Иван");
    EXPECT_EQ(Kept(all[1], "CList", "Group"), "253:Друзья\\Школа");
    EXPECT_EQ(Kept(all[2], "CList", "Group"), "-");
    EXPECT_EQ(Kept(all[2], "CList", "MyHandle"), "-");
    EXPECT_EQ(Kept(nullptr, "CListGroups", "0"), "253:\x01" "Друзья");
    EXPECT_EQ(Kept(nullptr, "CListGroups", "1"), "253:\x01" "Друзья\\Школа");
    EXPECT_EQ(Kept(nullptr, "CListGroups", "2"), "253:\x01" "Работа");
    EXPECT_EQ(Kept(nullptr, "CListGroups", "3"), "-");

    std::string exported = Export();
    for (const char* line : {"Друзья;12345678;Иван;\r\n", "Друзья\\Школа;23456789;Ольга;\r\n",
                             "General;34567890;Unknown;\r\n", "Работа;45678901;Наташа: тестирование;\r\n"})
        EXPECT_NE(exported.find(In(1251, line)), std::string::npos) << line;
    EXPECT_EQ(exported.size(), backup.size());

    // The CDB list numbers the groups as the list holds them.
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 1);
    std::string cdb = Export();
    EXPECT_NE(cdb.find(In(1251, "Друзья\\Школа;23456789;Ольга;3;0;0;ICQ;\r\n")), std::string::npos) << cdb;
    EXPECT_NE(cdb.find(In(1251, ";34567890;Unknown;1;0;0;ICQ;\r\n")), std::string::npos) << cdb;
}

// A group is one group whatever type it is kept as, and whatever the file's
// code page: an import finds it by its text and makes no second one.
TEST_F(FileCodePageTest, AnImportFindsAGroupWhateverTypeItIsKeptAs)
{
    host().SetText(nullptr, "CListGroups", "0", "\x01" + In(1252, "Café"));    // kept as ANSI
    host().Set(nullptr, "CListGroups", "1", devhost::Value{DbvtUtf8, 0, "\x05" "Друзья"});   // as the list writes it
    struct {
        int codePage;
        std::string line;
    } rows[] = {
        {1252, In(1252, "Café;101;Ann;\r\n")},
        {65001, "Café;102;Bob;\r\n"},
        {1251, In(1251, "Друзья;103;Иван;\r\n")},
        {65001, "Друзья;104;Ольга;\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.codePage);
        Name(row.codePage);
        Import(row.line);
    }
    EXPECT_EQ(Kept(nullptr, "CListGroups", "2"), "-");
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(Kept(all[0], "CList", "Group"), "253:Café");
    EXPECT_EQ(Kept(all[3], "CList", "Group"), "253:Друзья");
    EXPECT_EQ(Notices(), std::vector<std::string>{});
}

// What the file's code page lacks becomes ?, with no look-alike letter, and
// one notice counts the names that lost characters.
TEST_F(FileCodePageTest, AnExportCountsTheNamesThatTheCodePageCannotHold)
{
    auto contact = [&](DWORD uin, const std::string& nick, const std::string& group) {
        HANDLE c = Icq(uin, "x");
        host().Set(c, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, nick});
        host().Set(c, "CList", "Group", devhost::Value{DbvtUtf8, 0, group});
    };
    host().Set(nullptr, "CListGroups", "0", devhost::Value{DbvtUtf8, 0, "\x01" "Élèves"});
    host().Set(nullptr, "CListGroups", "1", devhost::Value{DbvtUtf8, 0, "\x01" "Друзья"});
    contact(1, "Zoë", "Élèves");     // ë, É and è: 1251 has none of them
    contact(2, "Иван", "Друзья");
    contact(3, "Ёлка", "Друзья");
    Name(1251);
    Clb();
    std::string exported = Export();
    EXPECT_NE(exported.find("?l?ves;1;Zo?;\r\n"), std::string::npos) << exported;
    EXPECT_NE(exported.find(In(1251, "Друзья;2;Иван;\r\n")), std::string::npos) << exported;
    EXPECT_NE(exported.find(In(1251, "Друзья;3;Ёлка;\r\n")), std::string::npos) << exported;
    EXPECT_EQ(Notices(), std::vector<std::string>{
                             "Warning|2 names lost characters that code page 1251 lacks: each was written as ?"});

    // The CDB list still finds a group that lost characters, by its own name.
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 1);
    exported = Export();
    EXPECT_NE(exported.find("?l?ves;1;Zo?;2;0;0;ICQ;\r\n"), std::string::npos) << exported;
    EXPECT_NE(exported.find(In(1251, "Друзья;2;Иван;3;0;0;ICQ;\r\n")), std::string::npos) << exported;
}

// A field's length is its length in the file: 300 Cyrillic letters take 600
// bytes as UTF-8 and 300 in windows-1251, and fit; 3000 do not, and their
// contact is refused as too long, whatever the database holds.
TEST_F(FileCodePageTest, ANameIsMeasuredInTheFilesCodePage)
{
    std::string d300, d3000;
    for (int i = 0; i < 300; ++i)
        d300 += "Д";
    for (int i = 0; i < 10; ++i)
        d3000 += d300;
    HANDLE fits = Icq(1, "x"), tooLong = Icq(2, "x");
    host().Set(fits, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, d300});
    host().Set(tooLong, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, d3000});
    host().Set(tooLong, "CList", "Group", devhost::Value{DbvtUtf8, 0, d3000});
    Name(1251);
    Clb();
    EXPECT_EQ(Export(), "General;1;" + In(1251, d300) + ";\r\n");
    EXPECT_EQ(Notices(), std::vector<std::string>{
                             "Error|One contact had too long nickname or groupname.\nThe contact was not saved."});
}

// With the setting absent or 0, an export on a Unicode core writes every
// name in the system's code page: an ANSI name byte for byte, a UTF-8 one
// converted, a letter the system lacks as ? and counted in one notice that
// names the cure; every contact keeps its group and its CDB number. The
// import still takes the file's bytes as ANSI texts.
TEST_F(FileCodePageTest, WithNoCodePageNamedAnExportWritesTheSystemsCodePage)
{
    const std::string cure = "\nTo keep them, choose the files' code page on the options page (Plugins, Quorbel).";
    struct {
        const char* what;
        int codePage;
        std::string ansiNick;            // kept as ANSI, with the code page's undefined byte
        std::string friends, ivan;       // the UTF-8 group and nickname as written
        std::vector<std::string> notices;
    } rows[] = {
        {"a Russian system", 1251, In(1251, "Ёж") + "\x98", In(1251, "Друзья"), In(1251, "Иван"), {}},
        {"a Western system", 1252, In(1252, "Zoë") + "\x81", "??????", "????",
         {"Warning|2 names lost characters that the system's code page 1252 lacks: each was written as ?" + cure}},
    };
    for (const auto& row : rows) {
        for (int named : {-1, 0}) {
            SCOPED_TRACE(std::string(row.what) + (named == 0 ? ", 0 stored" : ", nothing stored"));
            ResetHost();
            host().SetCodePage(row.codePage);
            if (named == 0)
                Name(0);
            host().Set(nullptr, "CListGroups", "0", devhost::Value{DbvtUtf8, 0, "\x05" "Друзья"});
            host().SetText(nullptr, "CListGroups", "1", "\x01" "Old");
            HANDLE a = Icq(1, "x"), b = Icq(2, "x"), c = Icq(3, "x");
            host().Set(a, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, "Иван"});
            host().Set(a, "CList", "Group", devhost::Value{DbvtUtf8, 0, "Друзья"});
            host().Set(b, "CList", "MyHandle", devhost::Value{DbvtText, 0, row.ansiNick});
            host().Set(b, "CList", "Group", devhost::Value{DbvtUtf8, 0, "Друзья"});
            host().SetText(c, "CList", "Group", "Old");
            std::string cdb = Export();
            EXPECT_EQ(cdb, row.friends + ";2;" + row.ansiNick + ";2;0;0;ICQ;\r\n" + row.friends + ";1;" + row.ivan +
                               ";2;0;0;ICQ;\r\nOld;3;x;3;0;0;ICQ;\r\n");
            EXPECT_EQ(Notices(), row.notices);
        }
    }
    // An ANSI core reads the names as it always did.
    ResetHost();
    host().SetUnicodeCore(false);
    HANDLE c = Icq(1, "x");
    host().SetText(c, "CList", "MyHandle", In(1251, "Иван"));
    Clb();
    EXPECT_EQ(Export(), "General;1;" + In(1251, "Иван") + ";\r\n");
    EXPECT_EQ(Notices(), std::vector<std::string>{});
    ResetHost();
    Import(In(1251, "Друзья;2;Иван;\r\n"));
    EXPECT_EQ(Kept(host().Contacts()[0], "CList", "MyHandle"), "255:" + In(1251, "Иван"));
    EXPECT_EQ(Kept(nullptr, "CListGroups", "0"), "255:\x01" + In(1251, "Друзья"));
}

// Names that look alike once converted are still other groups: each keeps
// its own CDB number and pass, and a name that lost letters counts once,
// however many lines hold it.
TEST_F(FileCodePageTest, LossyNamesNeverMergeAndCountOnceEach)
{
    const char* groups[] = {"Работа", "Друзья", "Сербия"};
    for (int i = 0; i < 3; ++i)
        host().Set(nullptr, "CListGroups", std::to_string(i).c_str(),
                   devhost::Value{DbvtUtf8, 0, std::string("\x01") + groups[i]});
    DWORD uin = 1;
    for (const char* group : {"Сербия", "Друзья", "Друзья", "Друзья", "Работа"}) {
        HANDLE c = Icq(uin++, "Ann");
        host().Set(c, "CList", "Group", devhost::Value{DbvtUtf8, 0, group});
    }
    Name(1252);
    std::string cdb = Export();
    EXPECT_EQ(cdb, "??????;5;Ann;2;0;0;ICQ;\r\n"
                   "??????;4;Ann;3;0;0;ICQ;\r\n??????;3;Ann;3;0;0;ICQ;\r\n??????;2;Ann;3;0;0;ICQ;\r\n"
                   "??????;1;Ann;4;0;0;ICQ;\r\n");
    EXPECT_EQ(Notices(), std::vector<std::string>{
                             "Warning|3 names lost characters that code page 1252 lacks: each was written as ?"});
}

// A contact named only by its protocol's nickname takes it from the display
// name service in 16-bit characters, and what the file's code page lacks of
// it is counted as of any other name.
TEST_F(FileCodePageTest, TheProtocolsNicknameIsAskedForInUnicode)
{
    struct {
        int codePage;
        const char* nick;
        std::string written;
        std::vector<std::string> notices;
    } rows[] = {
        {1252, "Ник", "???", {"Warning|1 name lost characters that code page 1252 lacks: each was written as ?"}},
        {1251, "Zoë", "Zo?", {"Warning|1 name lost characters that code page 1251 lacks: each was written as ?"}},
        {1251, "Ник", In(1251, "Ник"), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nick);
        ResetHost();
        HANDLE c = host().AddContact();
        host().SetDword(c, "ICQ", "UIN", 7);
        host().SetText(c, "Protocol", "p", "ICQ");
        host().Set(c, "ICQ", "Nick", devhost::Value{DbvtUtf8, 0, row.nick});
        Name(row.codePage);
        Clb();
        EXPECT_EQ(Export(), "General;7;" + row.written + ";\r\n");
        EXPECT_EQ(Notices(), row.notices);
    }
}

// A line whose bytes the file's code page cannot read is a line problem and
// is not imported: nothing is kept as U+FFFD, no group is made of it, and the
// summary counts such lines and names the code page.
TEST_F(FileCodePageTest, ALineNotValidInTheFilesCodePageIsNotImported)
{
    Name(65001);
    Icq(5, "x");
    devhost::AnswerFileDialog(WriteTemp("in.clb", "Friends;1;Anna;\r\n" + In(1251, "Друзья;2;Иван;\r\n") +
                                                      "Работа;3;" + In(1251, "Ольга") + ";\r\n" +
                                                      In(1251, "Работа") + ";4;Bob;\r\nG;5;" + In(1251, "Ё") +
                                                      ";\r\n"));
    ImportContacts(0);
    EXPECT_EQ(host().ContactCount(), 2);
    EXPECT_EQ(Kept(nullptr, "CListGroups", "0"), "253:\x01" "Friends");
    EXPECT_EQ(Kept(nullptr, "CListGroups", "1"), "-");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "  |Characters not valid in the file's code page on line 2",
                           "  |Characters not valid in the file's code page on line 3",
                           "  |Characters not valid in the file's code page on line 4",
                           "  |Characters not valid in the file's code page on line 5",
                           "Done|1 contact imported\nThere are 2 contacts in the database\n"
                           "4 lines were not valid in code page 65001 and were not imported",
                       }));
}

// The same holds for the lines of a CDB list, a Jabber contact's as an ICQ
// contact's: neither a bad group nor a bad nickname is stored.
TEST_F(FileCodePageTest, ACdbLineNotValidInTheFilesCodePageIsNotImported)
{
    Name(65001);
    devhost::AnswerFileDialog(WriteTemp("in.cdb", "Friends;1;Anna;2;0;0;ICQ;\r\n" +
                                                      In(1251, "Друзья") + ";a@x.org;Ann;3;0;0;JABBER;\r\n"
                                                      "Work;b@x.org;" + In(1251, "Ольга") + ";4;0;0;JABBER;\r\n" +
                                                      In(1251, "Работа") + ";2;Bob;5;0;0;ICQ;\r\n"
                                                      "Friends;c@x.org;Cy;2;0;0;JABBER;\r\n"));
    ImportContacts(0);
    EXPECT_EQ(host().ContactCount(), 2);
    EXPECT_EQ(Kept(nullptr, "CListGroups", "0"), "253:\x01" "Friends");
    EXPECT_EQ(Kept(nullptr, "CListGroups", "1"), "-");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "  |Characters not valid in the file's code page on line 2",
                           "  |Characters not valid in the file's code page on line 3",
                           "  |Characters not valid in the file's code page on line 4",
                           "Done|2 contacts imported\nThere are 2 contacts in the database\n"
                           "3 lines were not valid in code page 65001 and were not imported",
                       }));
}

// A stored code page the system cannot use for an 8-bit file is said once
// and taken as none: an import keeps the bytes, an export on a Unicode core
// writes the system's code page.
TEST_F(FileCodePageTest, ACodePageTheSystemCannotUseIsSaidAndTakenAsNone)
{
    for (UINT codePage : {99999u, 1200u, 65000u, 50220u, 54936u}) {
        SCOPED_TRACE(codePage);
        EXPECT_FALSE(FileCodePageUsable(codePage));
        ResetHost();
        devhost::DesktopReset();
        Name(static_cast<int>(codePage));
        Import(In(1252, "Café;1;Zoë;\r\n"));
        EXPECT_EQ(Kept(host().Contacts()[0], "CList", "MyHandle"), "255:" + In(1252, "Zoë"));
        std::string n = std::to_string(codePage);
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"Done|1 contact imported\nThere are 1 contacts in the database\n"
                                                     "code page " + n + " is not available here; names were taken as bytes"}));
        Clb();
        EXPECT_EQ(Export(), In(1252, "Café;1;Zoë;\r\n"));
        EXPECT_EQ(Boxes().back(), "Backup done|1 contact saved\nThere are 1 contacts in the database\n"
                                  "code page " + n + " is not available here; names were written in the system's code page 1252");
    }
    for (UINT codePage : {1251u, 1252u, 874u, 65001u})
        EXPECT_TRUE(FileCodePageUsable(codePage)) << codePage;
}

// On an ANSI core the names go between the file's code page and the
// system's, kept as ANSI texts; what the system lacks is counted the same way.
TEST_F(FileCodePageTest, OnAnAnsiCoreNamesAreConvertedToTheSystemsCodePage)
{
    host().SetUnicodeCore(false);
    host().SetText(nullptr, "CListGroups", "0", "\x01" + In(1252, "Café"));
    host().SetText(nullptr, "CListGroups", "1", "\x01" + In(1252, "Élèves"));
    Name(1250);   // Central European: é and ř, but no è nor ñ
    Import(In(1250, "Café;1;Jiří;\r\n") + In(1250, "Café;2;Anna;\r\n"));
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(Kept(all[0], "CList", "MyHandle"), "255:" + In(1252, "Ji?í"));
    EXPECT_EQ(Kept(all[0], "CList", "Group"), "255:" + In(1252, "Café"));
    EXPECT_EQ(Kept(nullptr, "CListGroups", "2"), "-");
    EXPECT_EQ(Notices(), std::vector<std::string>{
                             "Warning|1 name lost characters that code page 1252 lacks: each was written as ?"});

    Icq(3, In(1252, "Señor"), In(1252, "Élèves").c_str());
    Clb();
    std::string exported = Export();
    EXPECT_NE(exported.find(In(1250, "Café;2;Anna;\r\n")), std::string::npos) << exported;
    EXPECT_NE(exported.find(In(1250, "Café;1;Ji?í;\r\n")), std::string::npos) << exported;
    EXPECT_NE(exported.find(In(1250, "Él") + "?ves;3;Se?or;\r\n"), std::string::npos) << exported;
    EXPECT_EQ(Notices(), std::vector<std::string>{
                             "Warning|2 names lost characters that code page 1250 lacks: each was written as ?"});
}

}  // namespace

// With no code page named a name passes as its bytes, cut to the buffer it
// goes into, and never written past it.
TEST(UnconvertedNameTest, IsCopiedWhole)
{
    ASSERT_FALSE(ConvertingNames());
    struct Case {
        const char* name;
        size_t size;
        const char* expected;
    } cases[] = {
        {"Member 12", 16, "Member 12"},
        {"Member 12", 10, "Member 12"},          // exactly fits with its NUL
        {"Member 12", 9, "Member 1"},            // cut by one
        {"Team 1\\Squad \xe9", 4, "Tea"},        // bytes beyond ASCII pass as they are
        {"", 8, ""},
        {"Member 12", 1, ""},
    };
    for (const Case& c : cases) {
        char out[20];
        memset(out, '#', sizeof out);
        EXPECT_TRUE(FileNameToDatabase(c.name, out, c.size));
        EXPECT_STREQ(out, c.expected) << c.name << " in " << c.size;
        for (size_t i = c.size; i < sizeof out; ++i)
            EXPECT_EQ(out[i], '#') << c.name << ": written past the buffer at " << i;
    }
    char untouched = '#';
    EXPECT_TRUE(FileNameToDatabase("Member 12", &untouched, 0));
    EXPECT_EQ(untouched, '#');
}

// However a name is copied on its way, with or without a file code page, it
// is cut to its buffer, ended inside it, and nothing past the buffer changes.
TEST_F(FileCodePageTest, ANameIsCutToItsBufferAndNothingPastItIsWritten)
{
    const char name[] = "Member 7";
    const struct {
        const char* what;
        size_t size;
        std::string want;
    } sizes[] = {
        {"room to spare", 16, "Member 7"},
        {"exactly its size", sizeof name, "Member 7"},
        {"one byte short", sizeof name - 1, "Member "},
        {"room for the end only", 1, ""},
    };
    const struct {
        const char* what;
        UINT fileCodePage;    // 0: no conversion
    } runs[] = {{"names passed as bytes", 0}, {"names converted to 1251", 1251}};
    using Copy = void (*)(const char* text, char* out, size_t size);
    const struct {
        const char* what;
        Copy copy;
    } copies[] = {
        {"a stored ANSI text", [](const char* t, char* o, size_t s) {
             DBVARIANT v = {};
             v.type = DbvtText;
             v.text = const_cast<char*>(t);
             DatabaseNameOf(v, o, s);
         }},
        {"a stored UTF-8 text", [](const char* t, char* o, size_t s) {
             DBVARIANT v = {};
             v.type = DbvtUtf8;
             v.text = const_cast<char*>(t);
             DatabaseNameOf(v, o, s);
         }},
        {"a name to the file", [](const char* t, char* o, size_t s) {
             bool lost = true;
             DatabaseNameToFile(t, o, s, &lost);
         }},
        {"a name from the file", [](const char* t, char* o, size_t s) { FileNameToDatabase(t, o, s); }},
    };
    for (const auto& run : runs) {
        if (run.fileCodePage != 0)
            BeginExportNameConversion(run.fileCodePage);
        for (const auto& copy : copies) {
            for (const auto& size : sizes) {
                SCOPED_TRACE(std::string(run.what) + ", " + copy.what + ", " + size.what);
                char out[32];
                memset(out, '#', sizeof out);
                copy.copy(name, out, size.size);
                EXPECT_EQ(std::string(out), size.want);
                EXPECT_EQ(std::string(out + size.size, sizeof out - size.size), std::string(sizeof out - size.size, '#'));
            }
        }
        if (run.fileCodePage != 0)
            EndNameConversion();
    }
}
