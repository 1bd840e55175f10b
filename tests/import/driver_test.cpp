// Whole imports through the stand-in host: from the menu with the open
// dialog, and at start-up from "ClbPath".
#include "import/import.h"

#include "clb/problems.h"
#include "host/names.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"

namespace {

// Each test hands a whole file to ImportContacts and compares the message boxes it raised, in
// order and written as caption|text, with what the host's database holds afterwards.
class ImportDriverTest : public HostTest {
protected:
    // Imports bytes as the main-menu command does, answering the open dialog.
    void ImportFromMenu(const std::string& bytes)
    {
        // The answer has to be set before the import starts, as the dialog opens inside
        // ImportContacts.
        devhost::AnswerFileDialog(WriteTemp("in.clb", bytes));
        ImportContacts(0);
    }
    // Only the first sentence has a singular: one contact in an empty database gives "1 contact
    // imported" and then "There are 1 contacts". The total includes the contacts that were there
    // before the import.
    std::string Summary(int imported, int total)
    {
        return "Done|" + std::to_string(imported) + (imported == 1 ? " contact" : " contacts") +
               " imported\nThere are " + std::to_string(total) + " contacts in the database";
    }
};

// A file saved as UTF-8 by a text editor: the mark is no part of the first
// group, so its contact joins the group that exists. Elsewhere the bytes are
// field text as ever.
TEST_F(ImportDriverTest, ByteOrderMarkAtTheStartIsNoPartOfTheFirstGroup)
{
    // Made beforehand so that a mark left on the first field would show as a second group beside
    // this one.
    host().AddGroup("Friends");
    ImportFromMenu("\xef\xbb\xbf" "Friends;1;Ann;\r\n"
                   "\xef\xbb\xbf" "Friends;2;Bob;\r\n"
                   "Work;3;\xef\xbb\xbf" "Cy;\r\n");
    EXPECT_EQ(Boxes(), std::vector<std::string>{Summary(3, 3)});
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(Text(all[0], "CList", "Group"), "Friends");
    EXPECT_EQ(Text(all[1], "CList", "Group"), "\xef\xbb\xbf" "Friends");
    EXPECT_EQ(Text(all[2], "CList", "MyHandle"), "\xef\xbb\xbf" "Cy");
    EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Friends", "\xef\xbb\xbf" "Friends", "Work"}));
}

TEST_F(ImportDriverTest, MenuImportCreatesContactsAndNestedGroups)
{
    HANDLE present = host().AddContact();
    host().SetDword(present, "ICQ", "UIN", 500);
    host().SetText(present, "CList", "MyHandle", "Kept");
    host().SetText(nullptr, "CListGroups", "0", "\x01" "Work");
    host().SetText(nullptr, "CListGroups", "1", "\x01" "Old");
    host().SetText(nullptr, "CListGroups", "3", "\x01" "Far");   // "2" is free
    // The nested group finds "Work" at 0, puts "Work\\Team" at the free 2 and, as 3 is taken,
    // "Work\\Team\\Core" at 4; "friends" differs in case from no entry and gets 5. UIN 500 is
    // passed over, so five lines give four contacts. The odd line endings and the missing last one
    // are accepted.
    ImportFromMenu("Work\\Team\\Core;101;Ann;\r\n"
                   "General;102;Unknown;\r\n"
                   "friends;0000000103;Carl;\r\r\n"
                   "Work;500;Replaced?;\n"
                   "Work\\Team;104;Dee;");
    EXPECT_EQ(Boxes(), std::vector<std::string>{Summary(4, 5)});
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 5u);
    // Contacts() lists the oldest contact first, so the one made by the test stands before those
    // of the file, which follow in line order.
    EXPECT_EQ(Text(all[0], "CList", "MyHandle"), "Kept");
    EXPECT_EQ(SettingsInModule(all[0], "CList") != 0 ? Text(all[0], "CList", "Group") : "(missing)", "(missing)");
    EXPECT_EQ(Uin(all[1]), 101u);
    EXPECT_EQ(Text(all[1], "CList", "Group"), "Work\\Team\\Core");
    EXPECT_EQ(Text(all[2], "CList", "Group"), "(missing)");
    EXPECT_EQ(Text(all[2], "CList", "MyHandle"), "(missing)");
    // Leading zeros do not count towards the value: the ten digits 0000000103 are stored as 103.
    EXPECT_EQ(Uin(all[3]), 103u);
    EXPECT_EQ(Text(all[3], "CList", "Group"), "friends");
    EXPECT_EQ(Uin(all[4]), 104u);
    EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Work", "Old", "Work\\Team", "Far", "Work\\Team\\Core", "friends"}));
    // Safety mode is switched off once and on again once for the whole file, not for each contact,
    // and the list rebuild is likewise one pair around it.
    EXPECT_EQ(host().safetyModeCalls, (std::vector<int>{0, 1}));
    EXPECT_EQ(host().rebuildOrder, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(ImportDriverTest, BadLinesAreReportedWithTheirNumbersAndSkipped)
{
    ImportFromMenu("g;1;a;\r\n"                 // 1 good
                   "g;12x;b;\r\n"               // 2 Invalid UIN
                   "g;2;c\n"                    // 3 early line break
                   "g;3;d;;e;\r\n"              // 4 too many ";"
                   "g;12345678901;f;\r\n"       // 5 too long UIN
                   "g;4294967296;g;\r\n"        // 6 above 32 bits
                   "g;;h;\r\n"                  // 7 empty UIN: two reports from the reader
                   "g;0000;i;\r\n"              // 8 UIN 0
                   "g;\x02;j;\r\n"              // 9 the byte 2 stops only its line
                   "g;4294967295;k;\r\n"        // 10 good
                   "g;5;l;\r\n");               // 11 good
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "2x|Invalid UIN on line 2",
                           "c LF|Syntax error, early line break on line 3",
                           ";;|Syntax error, too many \";\" characters on line 4",
                           "  |Too long UIN on line 5",
                           "  |Too long UIN on line 6",
                           ";;|Warning, strange character sequence on line 7",
                           ";h|Invalid UIN on line 7",
                           "  |Invalid UIN on line 8",
                           "; 0x02|Invalid UIN on line 9",
                           Summary(3, 3)}));
    auto all = host().Contacts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(Uin(all[0]), 1u);
    EXPECT_EQ(Uin(all[1]), 4294967295u);
    EXPECT_EQ(Uin(all[2]), 5u);
}

// A contact without a UIN is found when 0 is looked up, so a line with an empty UIN must be
// refused as invalid and not be taken for that contact. The reports come first, hence the summary
// is the last box.
TEST_F(ImportDriverTest, UinZeroMatchesNoContactWithoutUin)
{
    HANDLE jabber = host().AddContact();
    host().SetText(jabber, "JABBER", "jid", "x@y");
    ImportFromMenu(";;;\n");
    EXPECT_EQ(host().ContactCount(), 1);
    EXPECT_EQ(Boxes().back(), Summary(0, 1));
}

// Both the contact's settings and the group entry must hold the full 300 and 180 characters.
TEST_F(ImportDriverTest, LongFieldsAreTakenWhole)
{
    std::string group(300, 'G'), nick(180, 'n');
    ImportFromMenu(group + ";7;" + nick + ";\r\n");
    ASSERT_EQ(host().ContactCount(), 1);
    EXPECT_EQ(Text(host().FirstContact(), "CList", "Group"), group);
    EXPECT_EQ(Text(host().FirstContact(), "CList", "MyHandle"), nick);
    EXPECT_EQ(host().Groups(), std::vector<std::string>{group});
}

// An import from the menu always ends with a summary, even for no contacts, while one at start-up
// stays silent unless it made a contact.
TEST_F(ImportDriverTest, SummariesAndTheirTexts)
{
    struct {
        const char* name;
        std::string file;
        int fromStartup;
        std::vector<std::string> boxes;
    } rows[] = {
        {"menu, empty file", "", 0, {"Done|0 contacts imported\nThere are 0 contacts in the database"}},
        {"start-up, empty file", "", 1, {}},
        {"menu, one contact", "g;1;a;\n", 0, {"Done|1 contact imported\nThere are 1 contacts in the database"}},
        {"start-up, one contact", "g;1;a;\n", 1, {"Done|1 contact imported\nThere are 1 contacts in the database"}},
        {"menu, two", "g;1;a;\ng;2;b;\n", 0, {"Done|2 contacts imported\nThere are 2 contacts in the database"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        std::string path = WriteTemp("s.clb", row.file);
        // The argument of ImportContacts decides where the path comes from: the setting at
        // start-up, the dialog from the menu.
        if (row.fromStartup)
            host().SetText(nullptr, ModuleName, ClbPathSetting, path);
        else
            devhost::AnswerFileDialog(path);
        ImportContacts(row.fromStartup);
        EXPECT_EQ(Boxes(), row.boxes);
        // Once the file is open, the switching and the rebuild take place even if it is empty and
        // no box is shown.
        EXPECT_EQ(host().safetyModeCalls, (std::vector<int>{0, 1}));
        EXPECT_EQ(host().rebuildBegins, 1);
    }
}

TEST_F(ImportDriverTest, TranslatedSummaryIsCutTo255)
{
    // The translation is looked up by the whole English format. Its 300 signs stand before the
    // numbers, so the cut at 255 leaves neither number in the box.
    host().translations["%d contacts imported\nThere are %d contacts in the database"] =
        std::string(300, '#') + "%d %d";
    host().translations["Done"] = "Fertig";
    // No contacts take the plural format, the one translated above.
    ImportFromMenu("");
    ASSERT_EQ(devhost::BoxesSeen().size(), 1u);
    EXPECT_EQ(devhost::BoxesSeen()[0].text, std::string(255, '#'));
    EXPECT_EQ(devhost::BoxesSeen()[0].caption, "Fertig");
}

// The file must be open before safety mode or the list is touched; without one the import returns
// 0 and leaves no trace. A path setting of the wrong type counts as no path.
TEST_F(ImportDriverTest, NothingHappensWithoutAFile)
{
    struct {
        const char* name;
        int fromStartup;
        // A plain function pointer takes only lambdas without captures, so the fixture is passed
        // in as an argument.
        void (*arrange)(ImportDriverTest*);
    } rows[] = {
        {"menu, cancelled", 0, [](ImportDriverTest*) { devhost::CancelFileDialog(); }},
        {"menu, file missing", 0, [](ImportDriverTest* t) { devhost::AnswerFileDialog(t->TempPath("none.clb")); }},
        {"start-up, no ClbPath", 1, [](ImportDriverTest*) {}},
        {"start-up, ClbPath missing file", 1,
         [](ImportDriverTest* t) { t->host().SetText(nullptr, ModuleName, ClbPathSetting, t->TempPath("none.clb")); }},
        {"start-up, empty ClbPath", 1, [](ImportDriverTest* t) { t->host().SetText(nullptr, ModuleName, ClbPathSetting, ""); }},
        {"start-up, ClbPath a number", 1, [](ImportDriverTest* t) { t->host().SetDword(nullptr, ModuleName, ClbPathSetting, 3); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        // Has to follow StartAgain, which would otherwise clear the dialog answer or the setting
        // again.
        row.arrange(this);
        EXPECT_EQ(ImportContacts(row.fromStartup), 0);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(host().safetyModeCalls.empty());
        EXPECT_EQ(host().rebuildBegins, 0);
    }
}

TEST_F(ImportDriverTest, TheCapOfNineteenProblemsHoldsAcrossImportsWhileThePluginStaysLoaded)
{
    std::string bad;
    for (int i = 0; i < 25; ++i)
        bad += "g;x;n;\n";
    ImportFromMenu(bad);
    auto boxes = Boxes();
    // For 25 bad lines this is 19 reports, one notice in place of the 20th, and the summary: 21
    // boxes.
    ASSERT_EQ(boxes.size(), static_cast<size_t>(ClbShownProblems) + 2);   // those shown, the notice, the summary
    EXPECT_EQ(boxes[0], ";x|Invalid UIN on line 1");
    EXPECT_EQ(boxes[ClbShownProblems - 1], ";x|Invalid UIN on line " + std::to_string(ClbShownProblems));
    EXPECT_EQ(boxes[ClbShownProblems], "Warning|Too many errors, no more error messages will be shown.");
    // The count runs on past the cap, although nothing more is shown.
    EXPECT_EQ(LineProblemCount, 25);

    // A later import shows no problem, only its summary.
    devhost::DesktopReset();
    // Only the boxes seen were cleared, not the plugin's count, so this problem is the 26th and
    // stays silent.
    ImportFromMenu("g;y;n;\n");
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Done|", 0), 0u) << boxes[0];
    EXPECT_EQ(LineProblemCount, 26);
}

TEST_F(ImportDriverTest, SafetyModeIsOffWhileBoxesOfLinesShow)
{
    std::vector<int> modeAtBox;
    // The handler runs as each box comes up and notes the mode last set at that moment; -1 would
    // mean a box shown before the import had touched safety mode at all.
    devhost::OnMessageBox([&](const devhost::BoxSeen&) {
        modeAtBox.push_back(host().safetyModeCalls.empty() ? -1 : host().safetyModeCalls.back());
    });
    ImportFromMenu("g;x;n;\n");
    EXPECT_EQ(modeAtBox, (std::vector<int>{0, 1})) << "the line's report inside, the summary after";
}

}  // namespace
