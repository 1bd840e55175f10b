// The feedback of a long import, on the native layer's windows and a clock
// the test runs: the busy cursor, the progress window after two seconds with
// how far the file has been read, and no second import or export meanwhile.
#include "ui/progress_window.h"

#include <string>
#include <vector>

#include "export/export.h"
#include "host/names.h"
#include "import/import.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "win32/top_windows.h"

namespace {

class ProgressTextTest : public HostTest {};

TEST_F(ProgressTextTest, SaysHowMuchOfTheFileHasBeenRead)
{
    struct {
        DWORD read, size;
        const char* text;
    } rows[] = {
        {0, 1000, "0% of the file read"},
        {505, 1000, "50% of the file read"},
        {1000, 1000, "100% of the file read"},
        {1500, 1000, "100% of the file read"},              // a file that grew meanwhile
        {4000000000u, 4294967295u, "93% of the file read"},  // no overflow near 4 GB
        {5 * 1024 + 10, 0, "5 KB of the file read"},         // a size that is not known
    };
    for (const auto& row : rows) {
        char text[ProgressTextSize];
        ProgressText(row.read, row.size, text, sizeof text);
        EXPECT_STREQ(text, row.text) << row.read << " of " << row.size;
    }
}

DWORD Now = 0;
DWORD Step = 0;
// The cursor at each look at the clock, the first (the run's start) left out.
std::vector<HCURSOR> CursorsAtLooks;
DWORD TestClock()
{
    if (Now != 1000)
        CursorsAtLooks.push_back(ModelCursor());
    Now += Step;
    return Now;
}

// What was seen from inside the run, at its looks at the queue.
struct Meanwhile {
    int peeks = 0;
    std::vector<HCURSOR> cursors;
    size_t dialogsBefore = 0, dialogsAfter = 0;
    size_t boxesBefore = 0, boxesAfter = 0;
    bool tried = false;
} Seen;

void Peeked(UINT first, UINT)
{
    if (first != WM_PAINT)
        return;
    ++Seen.peeks;
    Seen.cursors.push_back(ModelCursor());
    if (Seen.tried)
        return;
    // The user picks the menu items again while the window shows, as their
    // commands call them.
    Seen.tried = true;
    Seen.dialogsBefore = devhost::FileDialogsSeen().size();
    Seen.boxesBefore = devhost::BoxesSeen().size();
    ImportContacts(ImportChosenFile);
    ExportContacts(ExportChosenFile);
    Seen.dialogsAfter = devhost::FileDialogsSeen().size();
    Seen.boxesAfter = devhost::BoxesSeen().size();
}

class ProgressWindowTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ModelForgetWindowsMade();
        ModelSetClock(TestClock);
        ModelOnPeek(Peeked);
        Seen = Meanwhile{};
        CursorsAtLooks.clear();
        Now = 1000;
    }
    void TearDown() override
    {
        ModelSetClock(nullptr);
        ModelOnPeek(nullptr);
        HostTest::TearDown();
    }
    // Imports lines contacts from the menu, the clock moving step ms at each look.
    void Import(int lines, DWORD step)
    {
        std::string bytes;
        for (int i = 0; i < lines; ++i)
            bytes += "G;" + std::to_string(1000 + i) + ";N;\r\n";
        Step = step;
        devhost::AnswerFileDialog(WriteTemp("in.clb", bytes));
        ImportContacts(ImportChosenFile);
    }
    std::vector<ModelTopWindow> Frames() const
    {
        std::vector<ModelTopWindow> frames;
        for (const ModelTopWindow& w : ModelWindowsMade())
            if (w.parent == nullptr)
                frames.push_back(w);
        return frames;
    }
};

TEST_F(ProgressWindowTest, AQuickImportShowsOnlyTheBusyCursor)
{
    HCURSOR before = ModelSystemCursor(IDC_ARROW);
    SetCursor(before);
    Import(5000, 1);
    EXPECT_TRUE(ModelWindowsMade().empty());
    ASSERT_GE(CursorsAtLooks.size(), 70u) << "a look for each 64 lines";
    for (HCURSOR c : CursorsAtLooks)
        EXPECT_EQ(c, ModelSystemCursor(IDC_WAIT));
    EXPECT_EQ(ModelCursor(), before) << "the cursor is put back";
    EXPECT_EQ(host().Contacts().size(), 5000u);
}

TEST_F(ProgressWindowTest, ALongImportShowsHowFarItHasReadAndTakesNoSecondRun)
{
    const HCURSOR before = ModelSystemCursor(IDC_ARROW);
    SetCursor(before);
    // 64 lines for each 50 ms: the window comes after some 2,600 lines.
    Import(10000, 50);
    EXPECT_EQ(host().Contacts().size(), 10000u);

    std::vector<ModelTopWindow> frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    const ModelTopWindow& frame = frames[0];
    EXPECT_TRUE(frame.shown);
    EXPECT_TRUE(frame.destroyed) << "gone when the import ends";
    EXPECT_EQ(frame.texts, std::vector<std::string>{"Importing contacts"});
    ASSERT_EQ(ModelWindowsMade().size(), 2u);
    const ModelTopWindow& label = ModelWindowsMade()[1];
    EXPECT_EQ(label.parent, frame.window);
    EXPECT_EQ(label.className, "STATIC");
    EXPECT_TRUE(label.destroyed);
    // From about a quarter of the file on, rising, never past the whole.
    ASSERT_GE(label.texts.size(), 10u);
    int last = -1;
    for (const std::string& text : label.texts) {
        int percent = std::stoi(text);
        EXPECT_EQ(text, std::to_string(percent) + "% of the file read");
        EXPECT_GE(percent, last);
        EXPECT_LE(percent, 100);
        last = percent;
    }
    EXPECT_GE(std::stoi(label.texts.front()), 20);
    EXPECT_LE(std::stoi(label.texts.front()), 35);
    EXPECT_GE(last, 95);

    // Busy all along; then the cursor is what it was, and the summary follows.
    ASSERT_FALSE(Seen.cursors.empty());
    for (HCURSOR c : Seen.cursors)
        EXPECT_EQ(c, ModelSystemCursor(IDC_WAIT));
    EXPECT_EQ(ModelCursor(), before);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Done|10000 contacts imported\nThere are 10000 contacts in the database"});

    // The second import and the export asked for nothing and showed nothing.
    EXPECT_TRUE(Seen.tried);
    EXPECT_EQ(Seen.dialogsAfter, Seen.dialogsBefore);
    EXPECT_EQ(Seen.boxesAfter, Seen.boxesBefore);
    // And once the run is over, the next one runs.
    ModelOnPeek(nullptr);
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    devhost::AnswerFileDialog(TempPath("out.clb"));
    ExportContacts(ExportChosenFile);
    EXPECT_EQ(Boxes().back(), "Backup done|10000 contacts saved\nThere are 10000 contacts in the database");
}

}  // namespace
