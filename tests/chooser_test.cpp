// The file chooser: the dialog record, the remembered paths, both modes.
#include "ui/chooser.h"

#include <cstring>

#include "host/names.h"
#include "tests/support/fixture.h"

using testing_support::ReadFileBytes;

namespace {

// Runs ChooseContactFile against a simulated host and desktop. Each test first queues the dialog's
// answer, then calls the chooser and checks the dialog record seen, the remembered paths and the
// result. With a null buffer the result is a file handle cast to an integer; with a buffer it is 1
// or 0 and the path is copied out.
class ChooserTest : public HostTest {
protected:
    std::string Stored(const char* setting)
    {
        const devhost::Value* v = host().Find(nullptr, ModuleName, setting);
        return v == nullptr ? "(missing)" : v->text;
    }
};

// Label and pattern alternate, and filterIndex counts the pairs from 1: 1 is *.clb, 2 is *.cdb.
const std::vector<std::string> ExpectedFilter = {
    "Contactlist backup (*.clb)", "*.clb", "Contactlist of gsICQ (*.cdb)", "*.cdb", "All files (*.*)", "*.*"};

TEST_F(ChooserTest, DialogRecordFieldByField)
{
    devhost::CancelFileDialog();
    // A cancelled choice gives 0, which differs from the INVALID_HANDLE_VALUE of a file that could
    // not be opened.
    EXPECT_EQ(ChooseContactFile(1, nullptr, 0), 0);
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
    // Counts the terminating NUL, so the longest path has 1023 characters.
    EXPECT_EQ(d.maxFile, 1024u);
    EXPECT_FALSE(d.fileTitle);
    EXPECT_FALSE(d.initialDir);
    EXPECT_FALSE(d.title);
    EXPECT_EQ(d.flags, 6150u);
    EXPECT_FALSE(d.defaultExtension);
    EXPECT_FALSE(d.hook);
    EXPECT_EQ(Stored("LastSavePath"), "(missing)") << "a cancelled dialog remembers nothing";
}

TEST_F(ChooserTest, ProposedNameAndFilterByDirectionAndFormat)
{
    // The format setting matters only when saving, where a missing one counts as on. A remembered
    // path replaces the proposed name but not the filter: contacts.cdb with the format off still
    // gets filter 1.
    struct {
        const char* name;
        int forSave;
        int format;          // -1 missing
        const char* remembered;
        const char* proposed;
        DWORD filterIndex;
    } rows[] = {
        {"save, format missing", 1, -1, nullptr, "contacts.cdb", 2},
        {"save, format on", 1, 1, nullptr, "contacts.cdb", 2},
        {"save, format off", 1, 0, nullptr, "K_Quorbel.clb", 1},
        {"open, format missing", 0, -1, nullptr, "K_Quorbel.clb", 1},
        {"open, format on", 0, 1, nullptr, "K_Quorbel.clb", 1},
        {"save, remembered cdb, format off", 1, 0, "/x/contacts.cdb", "/x/contacts.cdb", 1},
        {"open, remembered", 0, 1, "/y/old.clb", "/y/old.clb", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host().Reset();
        HostLink = host().Link();
        // Forgets the dialogs of the row before, so that entry 0 is this row's.
        devhost::DesktopReset();
        if (row.format >= 0)
            host().SetByte(nullptr, ModuleName, "FormatGSICQ", static_cast<BYTE>(row.format));
        if (row.remembered)
            host().SetText(nullptr, ModuleName, row.forSave ? "LastSavePath" : "LastOpenPath", row.remembered);
        devhost::CancelFileDialog();
        ChooseContactFile(row.forSave, nullptr, 0);
        ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].save, row.forSave);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].proposed, row.proposed);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].filterIndex, row.filterIndex);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].flags, 6150u);
    }
}

TEST_F(ChooserTest, RememberedPathOf1023IsProposedOf1024Ignored)
{
    struct {
        size_t length;
        // 1023 characters and the NUL fill the 1024 bytes exactly; one more and the default name
        // is proposed, not a shortened path.
        bool proposed;
    } rows[] = {{1023, true}, {1024, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        devhost::DesktopReset();
        std::string path(row.length, 'p');
        host().SetText(nullptr, ModuleName, "LastOpenPath", path);
        devhost::CancelFileDialog();
        ChooseContactFile(0, nullptr, 0);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].proposed, row.proposed ? path : "K_Quorbel.clb");
    }
    // Replaces the text the last row left, so the setting is present but of the wrong type.
    host().SetDword(nullptr, ModuleName, "LastOpenPath", 12);
    devhost::DesktopReset();
    devhost::CancelFileDialog();
    ChooseContactFile(0, nullptr, 0);
    EXPECT_EQ(devhost::FileDialogsSeen()[0].proposed, "K_Quorbel.clb") << "a number is no remembered path";
}

TEST_F(ChooserTest, SaveCreatesAndEmptiesTheFileAndRemembersIt)
{
    std::string path = WriteTemp("old.cdb", "old content");
    devhost::AnswerFileDialog(path);
    HANDLE file = reinterpret_cast<HANDLE>(ChooseContactFile(1, nullptr, 0));
    // Both failure values are ruled out, 0 for a cancelled dialog and INVALID_HANDLE_VALUE for a
    // failed open, before the handle is written to.
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFileBytes(path), "") << "emptied the moment it is chosen";
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    // The handle belongs to the caller, who closes it.
    CloseHandle(file);
    EXPECT_EQ(ReadFileBytes(path), "abc");
    EXPECT_EQ(Stored("LastSavePath"), path);
    EXPECT_EQ(Stored("LastOpenPath"), "(missing)");
}

TEST_F(ChooserTest, OpenOfAMissingFileGivesInvalidHandleButIsRemembered)
{
    std::string path = TempPath("missing.clb");
    devhost::AnswerFileDialog(path);
    // The path is remembered because the user confirmed it, whether or not the open succeeds; the
    // chooser itself shows no message box.
    EXPECT_EQ(reinterpret_cast<HANDLE>(ChooseContactFile(0, nullptr, 0)), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Stored("LastOpenPath"), path);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChooserTest, OpenReadsTheChosenFile)
{
    std::string path = WriteTemp("in.clb", "xyz");
    devhost::AnswerFileDialog(path);
    HANDLE file = reinterpret_cast<HANDLE>(ChooseContactFile(0, nullptr, 0));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(testing_support::RestOfFile(file), "xyz");
    CloseHandle(file);
}

TEST_F(ChooserTest, PathModeCopiesOnlyWhatFits)
{
    // Only a name: no file is created, so the check below can tell that path mode creates none.
    const std::string path = TempPath("chosen.clb");
    struct {
        const char* name;
        unsigned size;        // pathOutSize
        // A size of 0 sets no limit and the whole path is copied. Otherwise the path and its NUL
        // must both fit: a size equal to the path's length gives 0 and leaves the buffer alone.
        INT_PTR result;
    } rows[] = {
        {"no size given", 0, 1},
        {"room for the terminator", static_cast<unsigned>(path.size() + 1), 1},
        {"one short", static_cast<unsigned>(path.size()), 0},
        {"large", 1040, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        devhost::DesktopReset();
        host().Reset();
        HostLink = host().Link();
        char out[1100];
        // A known fill, so that a byte written beyond the text shows.
        memset(out, 0xcc, sizeof out);
        strcpy(out, "old");
        devhost::AnswerFileDialog(path);
        EXPECT_EQ(ChooseContactFile(0, out, row.size), row.result);
        EXPECT_EQ(std::string(out), row.result ? path : "old");
        // The first byte past the text is untouched: after a copy that is the one behind the
        // path's NUL, otherwise index 4, as "old" and its NUL take 0 to 3.
        EXPECT_EQ(static_cast<unsigned char>(out[row.result ? path.size() + 1 : 4]), 0xcc);
        EXPECT_EQ(Stored("LastOpenPath"), path) << "remembered whatever comes of the copy";
        EXPECT_FALSE(testing_support::FileExists(path)) << "path mode opens nothing";
    }
    devhost::DesktopReset();
    devhost::CancelFileDialog();
    char out[16] = "keep";
    // In path mode a cancelled dialog gives the same 0 as a path that does not fit, and the buffer
    // keeps its text.
    EXPECT_EQ(ChooseContactFile(1, out, sizeof out), 0);
    EXPECT_STREQ(out, "keep");
}

}  // namespace
