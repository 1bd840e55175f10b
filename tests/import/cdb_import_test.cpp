// Whole imports of CDB lists through the stand-in host: ICQ and Jabber
// contacts made, the lines of other protocols counted, the problems
// reported as a CLB import's are, and the export's lines given back.
#include <algorithm>
#include <string>
#include <vector>

#include "clb/problems.h"
#include "devhost/text/codepage.h"
#include "export/export.h"
#include "host/names.h"
#include "import/import.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"

using testing_support::ReadFileBytes;

namespace {

class CdbImportTest : public HostTest {
protected:
    void ImportFromMenu(const std::string& bytes, const std::string& name = "contacts.cdb")
    {
        devhost::AnswerFileDialog(WriteTemp(name, bytes));
        ImportContacts(0);
    }
    std::string ExportCdb()
    {
        std::string path = TempPath("out.cdb");
        devhost::AnswerFileDialog(path);
        ExportContacts(0);
        return ReadFileBytes(path);
    }
    std::string Summary(int imported, int total, const std::string& more = "")
    {
        return "Done|" + std::to_string(imported) + (imported == 1 ? " contact" : " contacts") +
               " imported\nThere are " + std::to_string(total) + " contacts in the database" + more;
    }
    std::string Kept(HANDLE contact, const char* module, const char* setting)
    {
        auto v = host().FindStored(contact, module, setting);
        return !v ? "-" : std::to_string(v->type) + ":" + (v->text.empty() ? std::to_string(v->number) : v->text);
    }
};

TEST_F(CdbImportTest, IcqAndJabberLinesMakeContactsAndOtherProtocolsAreCounted)
{
    host().AddGroup("Old");
    HANDLE icq = Icq(500, "Kept", "Old");
    HANDLE jabber = host().AddContact();
    host().SetText(jabber, "Protocol", "p", "JABBER");
    host().SetText(jabber, "JABBER", "jid", "Known@Example.org");
    ImportFromMenu("Friends\\Work;101;Ann;3;1;0;ICQ;\r\n"
                   ";anna@example.org;Anna;1;0;0;JABBER;\r\n"
                   "mail;x@mail.ru;Masha;0;0;0;MMP;\r\n"
                   "Friends;bob@example.org;Unknown;2;0;0;JABBER;\r\n"
                   "General;102;Unknown;1;0;0;ICQ;\r\n"
                   ";103;Carl;1;0;0;ICQ;\n"
                   "Old;500;Replaced?;2;1;0;ICQ;\r\n"                    // the UIN is there
                   "Friends;known@EXAMPLE.ORG;Again;2;0;0;JABBER;\r\n"   // so is the JID, in other letters
                   ";ANNA@example.org;Twice;1;0;0;JABBER;\r\r\n"         // one of the list's own
                   "msn;a@hotmail.com;M;0;0;0;MSN;\r\n"
                   "mail;y@mail.ru;Misha;0;0;0;MMP;");
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           Summary(5, 7, "\n3 lines of other protocols passed over: 2 MMP, 1 MSN")});
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(Text(icq, "CList", "MyHandle"), "Kept");
    EXPECT_EQ(Kept(icq, "ICQ", "ApparentMode"), "-");

    HANDLE ann = all[2];
    EXPECT_EQ(Uin(ann), 101u);
    EXPECT_EQ(Text(ann, "Protocol", "p"), "ICQ");
    EXPECT_EQ(Text(ann, "CList", "Group"), "Friends\\Work");
    EXPECT_EQ(Kept(ann, "ICQ", "ApparentMode"), std::to_string(DbvtWord) + ":40072");

    HANDLE anna = all[3];
    EXPECT_EQ(Kept(anna, "Protocol", "p"), "255:JABBER");
    EXPECT_EQ(Kept(anna, "JABBER", "jid"), "255:anna@example.org");
    EXPECT_EQ(Text(anna, "CList", "MyHandle"), "Anna");
    EXPECT_EQ(Kept(anna, "CList", "Group"), "-");
    EXPECT_EQ(SettingsInModule(anna, "ICQ"), 0);

    HANDLE bob = all[4];
    EXPECT_EQ(Text(bob, "JABBER", "jid"), "bob@example.org");
    EXPECT_EQ(Kept(bob, "CList", "MyHandle"), "-");
    EXPECT_EQ(Text(bob, "CList", "Group"), "Friends");

    EXPECT_EQ(Kept(all[5], "CList", "Group"), "-");     // "General"
    EXPECT_EQ(Kept(all[5], "CList", "MyHandle"), "-");  // "Unknown"
    EXPECT_EQ(Kept(all[6], "CList", "Group"), "-");     // an empty group field
    EXPECT_EQ(Kept(all[6], "ICQ", "ApparentMode"), "-");
    // In the order first met, as a CLB import makes them; no empty group.
    EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Old", "Friends", "Friends\\Work"}));
    EXPECT_EQ(host().safetyModeCalls, (std::vector<int>{0, 1}));
    EXPECT_EQ(host().rebuildOrder, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(CdbImportTest, TheSummarySaysTheLinesPassedOverOnlyWhenThereWereAny)
{
    struct {
        const char* name;
        std::string file;
        std::string box;
    } rows[] = {
        {"none", "g;1;a;2;0;0;ICQ;\r\n", Summary(1, 1)},
        {"one", "g;1;a;2;0;0;ICQ;\r\ng;a@b;a;2;0;0;MSN;\r\n",
         Summary(1, 1, "\n1 line of another protocol passed over: 0 MMP, 1 MSN")},
        {"only such lines", "g;a@b;a;2;0;0;MMP;\r\ng;a@b;a;2;0;0;MMP;\r\n",
         Summary(0, 0, "\n2 lines of other protocols passed over: 2 MMP, 0 MSN")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        ImportFromMenu(row.file);
        EXPECT_EQ(Boxes(), std::vector<std::string>{row.box});
    }
}

// Each bad line is reported by its number, under the cap of every import,
// and the lines after it are read; the UIN's checks are the CLB import's.
TEST_F(CdbImportTest, BadLinesAreReportedWithTheirNumbersAndSkipped)
{
    ImportFromMenu("g;1;a;2;0;0;ICQ;\r\n"                 // 1 good
                   "g;1;a;2;0;0;ICQ\r\n"                  // 2 early line break
                   "\r\n"                                 // 3 empty: passed over
                   "g;12345678901;a;0;0;0;ICQ;\r\n"       // 4 too long UIN
                   "g;4294967296;a;0;0;0;ICQ;\r\n"        // 5 too long UIN: past 32 bits
                   "g;0;a;0;0;0;ICQ;\r\n"                 // 6 invalid UIN
                   "g;;a;0;0;0;ICQ;\r\n"                  // 7 invalid UIN
                   "g;a b;a;0;0;0;JABBER;\r\n"            // 8 invalid JID
                   "g;2;a;two;0;0;ICQ;\r\n"               // 9 invalid number
                   "g;2;a;0;0;0;YAHOO;\r\n"               // 10 unknown protocol
                   "Friends;1;a;2;0;0;ICQ;\r\n"           // 11 there already
                   "g;4294967295;z;0;0;0;ICQ;");          // 12 good
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "CR LF|Syntax error, early line break on line 2", "  |Too long UIN on line 4",
                           "  |Too long UIN on line 5", "  |Invalid UIN on line 6", "  |Invalid UIN on line 7",
                           "  |Invalid JID on line 8", "  |Invalid number on line 9",
                           "  |Unknown protocol on line 10", Summary(2, 2)}));
    EXPECT_EQ(Uin(host().Contacts()[1]), 4294967295u);

    // The cap counts on from here, the CLB import's and this one's together.
    std::string many;
    for (int i = 0; i < 15; ++i)
        many += "g;1;a;0;0;0;AIM;\r\n";
    many = "g;9;a;0;0;0;ICQ;\r\n" + many;
    ImportFromMenu(many);
    std::vector<std::string> boxes = Boxes();
    // Problems 9 to 19 shown (lines 2 to 12), the 20th the notice.
    ASSERT_EQ(boxes.size(), 9u + 13u);
    EXPECT_EQ(boxes[9], "  |Unknown protocol on line 2");
    EXPECT_EQ(boxes[19], "  |Unknown protocol on line 12");
    EXPECT_EQ(boxes[20], "Warning|Too many errors, no more error messages will be shown.");
    EXPECT_EQ(boxes[21], Summary(1, 3));
}

// The export writes a UIN of 2^31 and above as the signed reading of its
// 32 bits; such a text reads back as that UIN, and no other signed text does.
TEST_F(CdbImportTest, ASignedUinIsTheNumberTheExportWroteSo)
{
    ImportFromMenu("g;-1;a;0;0;0;ICQ;\r\n"
                   "g;-2147483648;b;0;0;0;ICQ;\r\n"
                   "g;-2147483649;c;0;0;0;ICQ;\r\n"
                   "g;-0;d;0;0;0;ICQ;\r\n"
                   "g;-00000000001;e;0;0;0;ICQ;\r\n");   // 4294967295 again
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"  |Invalid UIN on line 3", "  |Invalid UIN on line 4", Summary(2, 2)}));
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(Uin(all[0]), 4294967295u);
    EXPECT_EQ(Uin(all[1]), 2147483648u);
}

// The file's content decides, never its name: a CLB backup named .cdb is a
// CLB file, a CDB list named .clb a CDB list; so is one at start-up.
TEST_F(CdbImportTest, TheFormatComesFromTheContentNotTheName)
{
    ImportFromMenu("Friends;1;Ann;\r\n", "contacts.cdb");
    ImportFromMenu("Friends;b@c;Bea;2;0;0;JABBER;\r\n", "backup.clb");
    ImportFromMenu("Friends;3;Cy;\r\nWork;4;Di;2;0;0;ICQ;\r\n", "mixed.cdb");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Summary(1, 1), Summary(1, 2),
                                                 "2;|Syntax error, too many \";\" characters on line 2",
                                                 Summary(1, 3)}));
    EXPECT_EQ(Text(host().Contacts()[1], "JABBER", "jid"), "b@c");

    StartAgain();
    host().SetText(nullptr, ModuleName, ClbPathSetting, WriteTemp("start.cdb", "\r\nWork;5;Ed;2;0;0;ICQ;\r\n"));
    ImportContacts(ImportStartupFile);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Summary(1, 1)});
    // At start-up a list that makes no contact shows nothing, its passed-over lines neither.
    host().SetText(nullptr, ModuleName, ClbPathSetting, WriteTemp("mmp.cdb", "Work;a@b;Ed;2;0;0;MMP;\r\n"));
    ImportContacts(ImportStartupFile);
    EXPECT_EQ(Boxes().size(), 1u);
}

// A windows-1251 list on a Western system: names as the CLB import takes
// them (UTF-8 on the Unicode core), the JID as its bytes, and the export
// gives the lines back byte for byte.
TEST_F(CdbImportTest, NamesGoThroughTheFilesCodePageAsACLBImportsDo)
{
    auto in1251 = [](const std::string& utf8) {
        std::string out;
        EXPECT_TRUE(devhost::ConvertCodePage(utf8, devhost::CodePageUtf8, 1251, &out));
        return out;
    };
    host().SetDword(nullptr, ModuleName, FileCodePageSetting, 1251);
    const std::string list = in1251("Друзья;12345678;Иван;2;0;0;ICQ;\r\n"
                                    "Друзья\\Школа;ivan@jabber.ru;Ваня;3;0;0;JABBER;\r\n");
    ImportFromMenu(list);
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(Kept(all[0], "CList", "MyHandle"), "253:Иван");
    EXPECT_EQ(Kept(all[1], "CList", "MyHandle"), "253:Ваня");
    EXPECT_EQ(Kept(all[1], "CList", "Group"), "253:Друзья\\Школа");
    EXPECT_EQ(Kept(all[1], "JABBER", "jid"), "255:ivan@jabber.ru");
    EXPECT_EQ(Kept(nullptr, "CListGroups", "1"), "253:\x01" "Друзья\\Школа");
    std::string exported = ExportCdb();
    EXPECT_EQ(exported.size(), list.size());
    for (const char* line : {"Друзья;12345678;Иван;2;0;0;ICQ;\r\n", "Друзья\\Школа;ivan@jabber.ru;Ваня;3;0;0;JABBER;\r\n"})
        EXPECT_NE(exported.find(in1251(line)), std::string::npos) << line;
}

// A CDB export imported into an empty database and exported again gives the
// same lines, a group's newest contact first; the third round is the first
// byte for byte.
TEST_F(CdbImportTest, TheExportComesBackTheSameLines)
{
    host().AddGroup("Friends");
    host().AddGroup("Friends\\Work");
    Icq(11, "Ann", "Friends");
    Icq(12, "Bob", "Friends\\Work");
    Icq(13, "Unknown");
    Icq(3000000000u, "Big", "Friends");
    HANDLE flagged = Icq(14, "Flag", "Friends");
    host().SetWord(flagged, "ICQ", "ApparentMode", 40072);
    for (const char* jid : {"a@x.org", "b@x.org"}) {
        HANDLE j = host().AddContact();
        host().SetText(j, "Protocol", "p", "JABBER");
        host().SetText(j, "JABBER", "jid", jid);
        host().SetText(j, "CList", "MyHandle", std::string("J ") + jid);
        if (jid[0] == 'a')
            host().SetText(j, "CList", "Group", "Friends\\Work");
    }
    std::string rounds[3];
    rounds[0] = ExportCdb();
    for (int i = 1; i < 3; ++i) {
        ResetHost();
        ImportFromMenu(rounds[i - 1]);
        rounds[i] = ExportCdb();
    }
    auto lines = [](const std::string& s) {
        std::vector<std::string> out;
        for (size_t at = 0, end; (end = s.find("\r\n", at)) != std::string::npos; at = end + 2)
            out.push_back(s.substr(at, end - at));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(lines(rounds[0]).size(), 7u) << rounds[0];
    EXPECT_EQ(lines(rounds[1]), lines(rounds[0]));
    EXPECT_EQ(rounds[2], rounds[0]);
    EXPECT_NE(rounds[0].find("Friends;14;Flag;2;1;0;ICQ;\r\n"), std::string::npos) << rounds[0];
}

}  // namespace
