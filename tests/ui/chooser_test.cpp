// The file chooser: the dialog record, the remembered paths, the path it gives.
#include "ui/chooser.h"

#include <cstring>

#include "host/names.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"

using testing_support::ReadFileBytes;

namespace {

class ChooserTest : public HostTest {};

// Runs the chooser into a buffer of the dialogs' size; the path, or "" for none.
std::string Choose(int forSave)
{
    char path[ChooserPathSize];
    return ChooseContactFile(forSave, path, sizeof path) == 1 ? path : "";
}

// The name part of a proposed path: all that the real dialog shows of it.
std::string ShownName(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

TEST_F(ChooserTest, ProposedNameAndFilterByDirectionAndFormat)
{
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
        // An import reads CLB files only, whatever the export's format.
        {"open, format missing", 0, -1, nullptr, "K_Quorbel.clb", 1},
        {"open, format on", 0, 1, nullptr, "K_Quorbel.clb", 1},
        {"open, format off", 0, 0, nullptr, "K_Quorbel.clb", 1},
        {"save, remembered cdb, format off", 1, 0, "contacts.cdb", "contacts.cdb", 1},
        {"open, remembered, format on", 0, 1, "old.clb", "old.clb", 1},
        {"open, remembered cdb, format on", 0, 1, "contacts.cdb", "contacts.cdb", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        if (row.format >= 0)
            host().SetByte(nullptr, ModuleName, FormatGsicqSetting, static_cast<BYTE>(row.format));
        if (row.remembered)
            host().SetText(nullptr, ModuleName, row.forSave ? "LastSavePath" : "LastOpenPath", TempPath(row.remembered));
        devhost::CancelFileDialog();
        Choose(row.forSave);
        ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].save, row.forSave);
        EXPECT_EQ(ShownName(devhost::FileDialogsSeen()[0].proposed), row.proposed);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].filterIndex, row.filterIndex);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].filterDescriptions,
                  (std::vector<std::string>{"Contactlist backup (*.clb)", "Contactlist of gsICQ (*.cdb)", "All files (*.*)"}));
    }
}

// The list of file types goes through the language pack; a translation of
// any length leaves it whole, its patterns as they are (an empty one, which
// would end the list, shows the English text).
TEST_F(ChooserTest, TheFileTypesAreTranslatedAndALongTranslationIsCut)
{
    host().translations["Contactlist backup (*.clb)"] = std::string(1000, 'x');
    host().translations["All files (*.*)"] = "";
    devhost::CancelFileDialog();
    Choose(0);
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
    // As the dialog lists them (under Wine, read from the real dialog's list).
    EXPECT_EQ(devhost::FileDialogsSeen()[0].filterDescriptions,
              (std::vector<std::string>{std::string(255, 'x'), "Contactlist of gsICQ (*.cdb)", "All files (*.*)"}));
#ifndef _WIN32
    // The record itself, which only the scripted desktop keeps.
    EXPECT_EQ(devhost::FileDialogsSeen()[0].filter,
              (std::vector<std::string>{std::string(255, 'x'), "*.clb", "Contactlist of gsICQ (*.cdb)", "*.cdb",
                                        "All files (*.*)", "*.*"}));
#endif
}

TEST_F(ChooserTest, SaveGivesThePathAndLeavesTheFileAsItIs)
{
    // The export writes the file through its safe replace; choosing it changes nothing.
    std::string path = WriteTemp("old.cdb", "old content");
    devhost::AnswerFileDialog(path);
    EXPECT_EQ(Choose(1), path);
    EXPECT_EQ(ReadFileBytes(path), "old content");
    EXPECT_EQ(Stored("LastSavePath"), path);
    EXPECT_EQ(Stored("LastOpenPath"), "(missing)");
}

TEST_F(ChooserTest, OpenGivesThePathAndRemembersIt)
{
    std::string path = WriteTemp("in.clb", "xyz");
    devhost::AnswerFileDialog(path);
    EXPECT_EQ(Choose(0), path);
    EXPECT_EQ(ReadFileBytes(path), "xyz");
    EXPECT_EQ(Stored("LastOpenPath"), path);
    EXPECT_EQ(Stored("LastSavePath"), "(missing)");
}

TEST_F(ChooserTest, CancelRemembersNothing)
{
    for (int forSave : {0, 1}) {
        SCOPED_TRACE(forSave ? "save" : "open");
        devhost::CancelFileDialog();
        EXPECT_EQ(Choose(forSave), "");
    }
    EXPECT_EQ(Stored("LastOpenPath"), "(missing)");
    EXPECT_EQ(Stored("LastSavePath"), "(missing)");
}

TEST_F(ChooserTest, PathModeCopiesOnlyWhatFits)
{
    const std::string path = WriteTemp("chosen.clb", "");
    struct {
        const char* name;
        unsigned size;        // pathOutSize
        INT_PTR result;
    } rows[] = {
        {"no size given", 0, 1},
        {"room for the terminator", static_cast<unsigned>(path.size() + 1), 1},
        {"one short", static_cast<unsigned>(path.size()), 0},
        {"the Browse buttons' size", BrowsedPathSize, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        char out[1100];
        memset(out, 0xcc, sizeof out);
        strcpy(out, "old");
        devhost::AnswerFileDialog(path);
        EXPECT_EQ(ChooseContactFile(0, out, row.size), row.result);
        EXPECT_EQ(std::string(out), row.result ? path : "old");
        EXPECT_EQ(static_cast<unsigned char>(out[row.result ? path.size() + 1 : 4]), 0xcc);
        EXPECT_EQ(Stored("LastOpenPath"), path) << "remembered whatever comes of the copy";
        EXPECT_EQ(ReadFileBytes(path), "") << "the chooser opens nothing";
    }
    devhost::DesktopReset();
    devhost::CancelFileDialog();
    char out[16] = "keep";
    EXPECT_EQ(ChooseContactFile(1, out, sizeof out), 0);
    EXPECT_STREQ(out, "keep");
}

}  // namespace
