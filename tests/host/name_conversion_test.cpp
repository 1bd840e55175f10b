// Names between a named file code page and the database: the stand-in
// answering as the messenger's database does (its text types, its version
// text, an ANSI core in its place), and imports and exports that decode and
// encode names, count what a code page lacks, and find a group whatever
// type it is stored as. The system's code page is 1252 here, as in the
// messenger's default locale.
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

// What a read gives, for each type asked, of a text kept as each type.
TEST_F(FileCodePageTest, TheHostAnswersReadsAndWritesAsTheMessengersDatabase)
{
    const std::string cyrillic = "Друг", latin = "Café";
    struct {
        const char* what;
        BYTE written;
        std::string text;       // as written
        BYTE asked;
        BYTE given;
        std::string read;       // the bytes given, without the NUL
    } rows[] = {
        {"ANSI kept, ANSI asked", DbvtText, In(1252, latin), DbvtText, DbvtText, In(1252, latin)},
        {"ANSI kept, no type asked", DbvtText, In(1252, latin), 0, DbvtText, In(1252, latin)},
        {"ANSI kept, UTF-8 asked: from the code page", DbvtText, In(1252, latin), DbvtUtf8, DbvtUtf8, latin},
        {"UTF-8 kept, UTF-8 asked", DbvtUtf8, cyrillic, DbvtUtf8, DbvtUtf8, cyrillic},
        {"UTF-8 kept, ANSI asked: ? for what 1252 lacks", DbvtUtf8, cyrillic + " " + latin, DbvtText, DbvtText,
         "???? " + In(1252, latin)},
        {"UTF-8 that fits, no type asked: ANSI", DbvtUtf8, latin, 0, DbvtText, In(1252, latin)},
        {"UTF-8 that does not fit, no type asked: 16-bit", DbvtUtf8, "Д", 0, DbvtWchar, std::string("\x14\x04", 2)},
        {"16-bit written: kept as UTF-8", DbvtWchar, std::string("\x14\x04\xe9\x00", 4), DbvtUtf8, DbvtUtf8, "Дé"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ResetHost();
        std::string written = row.text;
        written.append(2, '\0');
        DBVARIANT v = {};
        v.type = row.written;
        v.text = &written[0];
        WriteSetting(nullptr, "QTest", "t", v);
        EXPECT_EQ(host().FindStored(nullptr, "QTest", "t")->type, row.written == DbvtText ? DbvtText : DbvtUtf8);

        DBVARIANT out = {};
        out.type = row.asked;
        ASSERT_EQ(ReadSetting(nullptr, "QTest", "t", &out), 0);
        EXPECT_EQ(out.type, row.given);
        size_t width = out.type == DbvtWchar ? 2 : 1;
        EXPECT_EQ(std::string(out.text, out.textLength * width), row.read);
        FreeSetting(&out);
        EXPECT_EQ(host().OutstandingTexts(), 0);
        EXPECT_EQ(host().BadFrees(), 0);
    }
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

// With the setting absent or 0, a name the user gave in UTF-8 is read as an
// ANSI plug-in reads it, as before.
TEST_F(FileCodePageTest, WithNoCodePageNamedTheNamesAreTheSystemsBytes)
{
    HANDLE c = Icq(1, "x");
    host().Set(c, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, "Иван"});
    Clb();
    for (int named : {-1, 0}) {
        SCOPED_TRACE(named);
        if (named == 0)
            Name(0);
        EXPECT_EQ(Export(), "General;1;????;\r\n");
        EXPECT_EQ(Notices(), std::vector<std::string>{});
    }
    Import(In(1251, "Друзья;2;Иван;\r\n"));
    EXPECT_EQ(Kept(host().Contacts()[1], "CList", "MyHandle"), "255:" + In(1251, "Иван"));
    EXPECT_EQ(Kept(nullptr, "CListGroups", "0"), "255:\x01" + In(1251, "Друзья"));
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
