// The plug-in's settings: each reader's default and the rules of reading.
#include "settings/settings.h"

#include <iterator>

#include "host/names.h"
#include "plugin/options.h"
#include "tests/support/fixture.h"

namespace {

// Puts values into the test host's store and reads them through the plug-in's readers, or writes
// them with the plug-in's writers and looks them up in the store. Readers takes its setting names
// from OptionSettings by row, and the first test pins those rows to names written out by hand. The
// tests that loop over stored values call ResetHost before each case, so no value carries over,
// and expect OutstandingTexts to be 0 after each read.
class SettingsTest : public HostTest {};

// Ties a row of the options table to the function that reads it. whenMissing is written by hand,
// not taken from defaultOn, so the reader's own default is checked independently of the table.
struct SwitchReader {
    OptionRow row;
    int (*read)();
    int whenMissing;
    const char* Setting() const { return OptionSettings[row].name; }
};

// Each entry names its row, so the order here is free. A new switch in the table needs an entry
// here, or the count check below fails.
const SwitchReader Readers[] = {
    {OptExportMenu, ExportMenuShown, 1},
    {OptImportMenu, ImportMenuShown, 0},
    {OptStartupImport, StartupImportOn, 0},
    {OptStartupExport, StartupExportOn, 0},
    {OptIcqStyleBr, IcqStyleLineEnds, 0},
    {OptFormatGsicq, CdbFormat, 1},
    {OptIncHiddenContacts, IncludeHiddenContacts, 0},
};

TEST_F(SettingsTest, TheTableOfThePagesSettings)
{
    struct {
        const char* name;
        OptionKind kind;
        int defaultOn;
        int control;
    } expected[] = {
        // The names as stored: a profile keeps them, so they are written out here.
        {"ClbPath", OptionPath, 0, IDC_CLBPATH},
        {"ExportPath", OptionPath, 0, IDC_EXPORTPATH},
        {"StartupImport", OptionSwitch, 0, IDC_STARTUPIMPORT},
        {"StartupExport", OptionSwitch, 0, IDC_STARTUPEXPORT},
        {"ImportMenu", OptionSwitch, 0, IDC_IMPORTMENU},
        {"ExportMenu", OptionSwitch, 1, IDC_EXPORTMENU},
        {"IcqStyleBr", OptionSwitch, 0, IDC_ICQSTYLEBR},
        {"FormatGSICQ", OptionSwitch, 1, IDC_FORMATGSICQ},
        {"IncHiddenContacts", OptionSwitch, 0, IDC_INCHIDDEN},
    };
    // Stops the test on a mismatch, since the loop uses one index for expected, OptionSettings and
    // OptionControls.
    ASSERT_EQ(std::size(expected), std::size(OptionSettings));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(OptionSettings[i].name, expected[i].name);
        EXPECT_EQ(OptionSettings[i].kind, expected[i].kind);
        EXPECT_EQ(OptionSettings[i].defaultOn, expected[i].defaultOn);
        EXPECT_EQ(OptionControls[i], expected[i].control) << "the page's control of the row";
    }
    // Every switch of the table has its reader in Readers, and no other.
    size_t switches = 0;
    for (const OptionSetting& o : OptionSettings)
        switches += o.kind == OptionSwitch;
    // Of the 9 rows, 2 are paths, which leaves 7 switches for the 7 readers.
    EXPECT_EQ(switches, std::size(Readers));
    for (const SwitchReader& reader : Readers)
        EXPECT_EQ(OptionSettings[reader.row].kind, OptionSwitch) << reader.Setting();
}

TEST_F(SettingsTest, EverySwitchReaderWithItsDefaultAndStoredValues)
{
    // Only the first byte of a number decides: the word 0x0100 is 256, yet it reads as off because
    // its low byte is 0. Any other nonzero first byte gives exactly 1, so 255 reads as 1. Text is
    // on unless it is empty.
    struct Stored {
        const char* name;
        bool present;
        devhost::Value value;
        int expected;   // -1: the reader's default
    } stored[] = {
        {"missing", false, {}, -1},
        {"byte 0", true, {DbvtByte, 0, {}}, 0},
        {"byte 1", true, {DbvtByte, 1, {}}, 1},
        {"byte 2", true, {DbvtByte, 2, {}}, 1},
        {"byte 255", true, {DbvtByte, 255, {}}, 1},
        {"word 0x0100: first byte 0", true, {DbvtWord, 0x0100, {}}, 0},
        {"dword 7", true, {DbvtDword, 7, {}}, 1},
        {"text \"1\"", true, {DbvtText, 0, "1"}, 1},
        {"empty text", true, {DbvtText, 0, ""}, 0},
    };
    for (const SwitchReader& reader : Readers) {
        for (const Stored& s : stored) {
            SCOPED_TRACE(std::string(reader.Setting()) + ", " + s.name);
            ResetHost();
            if (s.present)
                host().Set(nullptr, ModuleName, reader.Setting(), s.value);
            // With nothing stored, ExportMenuShown must give 1 and ImportMenuShown 0; every stored
            // value gives the same result for all readers.
            EXPECT_EQ(reader.read(), s.expected < 0 ? reader.whenMissing : s.expected);
            EXPECT_EQ(host().OutstandingTexts(), 0);
        }
    }
}

TEST_F(SettingsTest, AnotherModulesSwitchIsNotOurs)
{
    // Both switches default to 1, so the 0 stored under the other module would show if a reader
    // ignored the module name.
    host().SetByte(nullptr, "Other", "ExportMenu", 0);
    host().SetByte(nullptr, "Other", "FormatGSICQ", 0);
    EXPECT_EQ(ExportMenuShown(), 1);
    EXPECT_EQ(CdbFormat(), 1);
}

TEST_F(SettingsTest, OwnTextOnlyWhenStoredAsText)
{
    struct {
        const char* name;
        bool present;
        devhost::Value value;
        int result;
    } rows[] = {
        {"missing", false, {}, 1},
        {"text", true, {DbvtText, 0, "C:\\x.clb"}, 0},
        {"empty text", true, {DbvtText, 0, ""}, 0},
        {"number", true, {DbvtDword, 5, {}}, 1},
        {"byte", true, {DbvtByte, 1, {}}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetHost();
        if (row.present)
            host().Set(nullptr, ModuleName, ClbPathSetting, row.value);
        // Left unset here, so it may be looked at only after a result of 0, which means success.
        DBVARIANT v;
        int result = ReadOwnText("ClbPath", &v);
        EXPECT_EQ(result, row.result);
        if (result == 0) {
            EXPECT_EQ(std::string(v.text), row.value.text);
            FreeSetting(&v);
        }
        EXPECT_EQ(host().OutstandingTexts(), 0);
    }
}

TEST_F(SettingsTest, WritesUseTheStoredTypes)
{
    // Any nonzero value is stored as the byte 1, so 7 becomes 1. Off and the empty text are stored
    // as entries too, not left out.
    WriteOwnSwitch("StartupImport", 7);
    WriteOwnSwitch("StartupExport", 0);
    WriteOwnText("ExportPath", "");
    auto a = host().Find(nullptr, ModuleName, StartupImportSetting);
    auto b = host().Find(nullptr, ModuleName, StartupExportSetting);
    auto c = host().Find(nullptr, ModuleName, ExportPathSetting);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->type, DbvtByte);
    EXPECT_EQ(a->number, 1u);
    EXPECT_EQ(b->type, DbvtByte);
    EXPECT_EQ(b->number, 0u);
    EXPECT_EQ(c->type, DbvtText);
    EXPECT_EQ(c->text, "");
}

}  // namespace
