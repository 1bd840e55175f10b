// The chooser's dialog record as the dialog receives it, and the paths the
// real dialogs never hand back (a file gone by the time it is opened, a
// remembered path longer than any folder): only the scripted desktop shows them.
#include "ui/chooser.h"

#include "host/names.h"
#include "import/import.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"

namespace {

class ChooserRecordTest : public HostTest {};

// Runs the chooser into a buffer of the dialogs' size; the path, or "" for none.
std::string Choose(int forSave)
{
    char path[ChooserPathSize];
    return ChooseContactFile(forSave, path, sizeof path) == 1 ? path : "";
}

const std::vector<std::string> ExpectedFilter = {
    "Contactlist backup (*.clb)", "*.clb", "Contactlist of gsICQ (*.cdb)", "*.cdb", "All files (*.*)", "*.*"};

TEST_F(ChooserRecordTest, DialogRecordFieldByField)
{
    devhost::CancelFileDialog();
    EXPECT_EQ(Choose(1), "");
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
    const devhost::FileDialogSeen& d = devhost::FileDialogsSeen()[0];
    EXPECT_EQ(d.save, 1);
    EXPECT_EQ(d.structSize, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400A));
    EXPECT_EQ(d.owner, nullptr);
    EXPECT_EQ(d.instance, nullptr);
    EXPECT_EQ(d.filter, ExpectedFilter);
    EXPECT_FALSE(d.customFilter);
    EXPECT_EQ(d.filterIndex, 2u);
    EXPECT_EQ(d.proposed, "contacts.cdb");
    EXPECT_EQ(d.maxFile, 1024u);
    EXPECT_FALSE(d.fileTitle);
    EXPECT_FALSE(d.initialDir);
    EXPECT_FALSE(d.title);
    EXPECT_EQ(d.flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
    EXPECT_FALSE(d.defaultExtension);
    EXPECT_FALSE(d.hook);
    EXPECT_EQ(Stored("LastSavePath"), "(missing)") << "a cancelled dialog remembers nothing";
}

TEST_F(ChooserRecordTest, RememberedPathOf1023IsProposedOf1024Ignored)
{
    struct {
        size_t length;
        bool proposed;
    } rows[] = {{1023, true}, {1024, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        devhost::DesktopReset();
        std::string path(row.length, 'p');
        host().SetText(nullptr, ModuleName, LastOpenPathSetting, path);
        devhost::CancelFileDialog();
        Choose(0);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].proposed, row.proposed ? path : "K_Quorbel.clb");
    }
    host().SetDword(nullptr, ModuleName, LastOpenPathSetting, 12);
    devhost::DesktopReset();
    devhost::CancelFileDialog();
    Choose(0);
    EXPECT_EQ(devhost::FileDialogsSeen()[0].proposed, "K_Quorbel.clb") << "a number is no remembered path";
}

TEST_F(ChooserRecordTest, AMissingFileChosenIsRememberedAndTheImportEndsWithoutABox)
{
    std::string path = TempPath("missing.clb");
    devhost::AnswerFileDialog(path);
    EXPECT_EQ(Choose(0), path);
    EXPECT_EQ(Stored("LastOpenPath"), path);
    devhost::AnswerFileDialog(path);
    EXPECT_EQ(ImportContacts(0), 0);
    EXPECT_EQ(Stored("LastOpenPath"), path);
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
