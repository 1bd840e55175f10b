// The German language pack of examples/ through the whole path: read as the
// messenger reads it, then the menu, an import and the options page in German.
#include "devhost/core/plugin_loader.h"
#include "devhost/text/langpack.h"
#include "devhost/desktop/options_dialog.h"
#include "host/names.h"
#include "plugin/module.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "plugin/controls.h"
#include "tests/support/options_template.h"

using testing_support::PlatformPath;

namespace {

// Runs the plug-in code linked into the test program: Start is called with no LoadDll before it,
// so these tests need no built DLL. Each test begins with the plug-in started, the German texts in
// the host and both menu items present.
class GermanLangpackTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // ModuleInstance is a global of the test program that outlives the test, so its value is
        // kept before Start and put back in TearDown.
        savedInstance_ = ModuleInstance;
        devhost::Langpack pack;
        std::vector<std::string> warnings;
        std::string error;
        std::string path = PlatformPath(QUORBEL_SOURCE_DIR "/examples/langpack_german.txt");
        ASSERT_TRUE(devhost::ReadLangpack(path, 1252, &pack, &warnings, &error)) << error;
        // The example must be read without a single warning, so a malformed entry in it fails
        // every test of this class.
        EXPECT_EQ(warnings, std::vector<std::string>{});
        EXPECT_EQ(pack.language, "Deutsch");
        EXPECT_EQ(pack.locale, 0x0407u);
        // Both the translations and the import setting must be there before Start, because the
        // menu items get their text, and the import item its place, while the plug-in starts.
        host().translations = pack.translations;
        host().SetByte(nullptr, ModuleName, ImportMenuSetting, 1);
        ASSERT_EQ(plugin.Start(host()), 0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the plug-in ends while its host and its instance handle are
        // still in place, then the handle is put back, then the host goes.
        plugin.End();
        ModuleInstance = savedInstance_;
        HostTest::TearDown();
    }
    devhost::PluginLoader plugin;
    HINSTANCE savedInstance_ = nullptr;
};

TEST_F(GermanLangpackTest, MenuItems)
{
    // An ASSERT, since the two lines below index the list. The export item comes first, then the
    // import item that the setting in SetUp adds.
    ASSERT_EQ(host().menuItems.size(), 2u);
    EXPECT_EQ(host().menuItems[0].text, "Quorbel: Kontakte exportieren");
    EXPECT_EQ(host().menuItems[1].text, "Quorbel: Kontakte importieren");
}

// The example CLB file, with its problem lines, imported from the menu.
TEST_F(GermanLangpackTest, ImportOfTheExampleFile)
{
    devhost::AnswerFileDialog(PlatformPath(QUORBEL_SOURCE_DIR "/examples/contacts.clb"));
    host().Call(SvcImportMenuCommand, 0, 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "8x|Ung\xFCltige UIN in Zeile 6",
                           "4 CR|Warnung, seltsame Folge in Zeile 10",
                           "CR LF|Syntaxfehler, vorzeitiger Zeilenumbruch in Zeile 10",
                           "  |UIN zu lang in Zeile 12",
                           ";;|Syntaxfehler, zu viele \x84;\x93-Zeichen in Zeile 14",
                           "Fertig|10 Kontakte importiert\nDie Datenbank enth\xE4lt 10 Kontakte",
                       }));
    // The singular, whose translation is written on two lines.
    devhost::DesktopReset();
    // The reset clears the boxes but not the contacts: the 10 imported above stay, so this one
    // makes 11. The summary therefore has the singular in its first line and the plural in its
    // second.
    devhost::AnswerFileDialog(WriteTemp("one.clb", "Freunde;424242;Hans;\r\n"));
    host().Call(SvcImportMenuCommand, 0, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Fertig|1 Kontakt importiert\nDie Datenbank enth\xE4lt 11 Kontakte"});
}

// The file dialogs' list of file types, its patterns as they are.
TEST_F(GermanLangpackTest, FileDialogFilters)
{
    // Queued before the call, which would otherwise open a dialog with no answer waiting. With the
    // dialog cancelled, nothing is exported.
    devhost::CancelFileDialog();
    host().Call(SvcExportMenuCommand, 0, 0);
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
    EXPECT_EQ(devhost::FileDialogsSeen()[0].filterDescriptions,
              (std::vector<std::string>{"Kontaktlisten-Sicherung (*.clb)", "Kontaktliste von gsICQ (*.cdb)",
                                        "Alle Dateien (*.*)"}));
#ifndef _WIN32
    // The record itself, which only the scripted desktop keeps.
    EXPECT_EQ(devhost::FileDialogsSeen()[0].filter,
              (std::vector<std::string>{"Kontaktlisten-Sicherung (*.clb)", "*.clb", "Kontaktliste von gsICQ (*.cdb)",
                                        "*.cdb", "Alle Dateien (*.*)", "*.*"}));
#endif
}

TEST_F(GermanLangpackTest, OptionsPage)
{
    devhost::OptionsDialog dialog;
    ASSERT_TRUE(dialog.Open()) << dialog.Problem();
    ASSERT_EQ(host().pages.size(), 1u);
    EXPECT_EQ(host().pages[0].group, "Erweiterungen");
    EXPECT_EQ(host().pages[0].title, "Quorbel") << "the title is not translated";
    // The last two rows expect an empty text: a control without one must come through the
    // translation still empty. Literals such as "Men\xFC" "eintrag" are split so that the "e" is
    // not read as a further hex digit of the escape.
    struct {
        int control;
        const char* text;
    } rows[] = {
        {IDC_STARTUPIMPORT, "Beim Start CLB importieren"},
        {IDC_CLBPATH_BROWSE, "Suchen..."},
        {IDC_EXPORT_NOW, "Exportieren"},
        {IDC_IMPORT_NOW, "Importieren"},
        {IDC_EXPORTMENU, "Men\xFC" "eintrag zum Exportieren (nach Neustart von Miranda)"},
        {IDC_IMPORTMENU, "Men\xFC" "eintrag zum Importieren (nach Neustart von Miranda)"},
        {IDC_ICQSTYLEBR, "Zeilenenden wie ICQ (CRCRLF, sonst CRLF)"},
        {IDC_FORMATGSICQ, "mChat-Format verwenden"},
        {IDC_INCHIDDEN, "Verborgene Kontakte einschlie\xDF" "en"},
        {IDC_STARTUPEXPORT, "Beim Start Kontakte exportieren"},
        {IDC_EXPORTPATH_BROWSE, "Suchen..."},
        {IDC_STARTUPIMPORT_GROUP, ""},
        {IDC_CLBPATH, ""},
    };
    for (const auto& row : rows) {
        // Names the control in a failure's message, since every row is checked by the same line.
        SCOPED_TRACE(testing_support::ControlName(row.control));
        EXPECT_EQ(dialog.Text(row.control), row.text);
    }
    // Closed here, while the plug-in still runs; TearDown ends it afterwards.
    dialog.Close();
}

}  // namespace
