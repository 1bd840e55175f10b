// The German language pack on the page of K_Quorbel.dll itself: the DLL
// loaded, the page created from its own resource as real windows, and the
// host's dialog translation turning their texts.
#include "devhost/core/plugin_loader.h"
#include "devhost/text/langpack.h"
#include "devhost/desktop/options_dialog.h"
#include "host/names.h"
#include "tests/support/fixture.h"
#include "plugin/controls.h"

using testing_support::PlatformPath;

namespace {

// Reads the text from the real window, not from the host's records. A text over 511 characters
// would be cut to fit the buffer, and a control the page lacks leaves the buffer empty, so the
// comparison fails with "" instead of reading stray bytes.
std::string ControlText(HWND page, int id)
{
    char text[512] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

class LangpackDllWindowsTest : public HostTest {};

TEST_F(LangpackDllWindowsTest, GermanPageFromTheDllsOwnResource)
{
    devhost::Langpack pack;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(devhost::ReadLangpack(PlatformPath(QUORBEL_SOURCE_DIR "/examples/langpack_german.txt"), 1252, &pack,
                                      &warnings, &error))
        << error;
    // In place before Start and before the page is opened, so that a text looked up at either
    // moment finds its German.
    host().translations = pack.translations;

    devhost::PluginLoader plugin;
    ASSERT_TRUE(plugin.LoadDll(PlatformPath(QUORBEL_BINARY_DIR "/K_Quorbel.dll"))) << plugin.Problem();
    ASSERT_EQ(plugin.Start(host()), 0);
    {
        // The inner block destroys the dialog before plugin.End(), so the page is gone before the
        // plug-in that supplied it is ended.
        devhost::OptionsDialog dialog;
        ASSERT_TRUE(dialog.Open()) << dialog.Problem();
        HWND page = dialog.Page();
        EXPECT_EQ(host().pages.at(0).group, "Erweiterungen");
        EXPECT_EQ(ControlText(page, IDC_STARTUPEXPORT), "Beim Start Kontakte exportieren");
        EXPECT_EQ(ControlText(page, IDC_EXPORTPATH_BROWSE), "Suchen...");
        // The literal is split because a \x escape takes in every hex digit after it: unsplit, the
        // "e" of "en" would join \xDF and make \xDFe, too large for a char.
        EXPECT_EQ(ControlText(page, IDC_INCHIDDEN), "Verborgene Kontakte einschlie\xDF" "en");
        EXPECT_EQ(ControlText(page, IDC_EXPORTMENU), "Men\xFC" "eintrag zum Exportieren (nach Neustart von Miranda)");
        dialog.Close();
    }
    plugin.End();
}

// The names of the file types in the DLL's own save and open dialogs, as the
// real dialog lists them.
TEST_F(LangpackDllWindowsTest, GermanFileTypesInTheDllsFileDialogs)
{
    devhost::Langpack pack;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(devhost::ReadLangpack(PlatformPath(QUORBEL_SOURCE_DIR "/examples/langpack_german.txt"), 1252, &pack,
                                      &warnings, &error))
        << error;
    host().translations = pack.translations;
    // Set before Start so that the import command is there for the loop below, which calls both
    // commands.
    host().SetByte(nullptr, "K_Quorbel", "ImportMenu", 1);
    devhost::PluginLoader plugin;
    ASSERT_TRUE(plugin.LoadDll(PlatformPath(QUORBEL_BINARY_DIR "/K_Quorbel.dll"))) << plugin.Problem();
    ASSERT_EQ(plugin.Start(host()), 0);
    for (const char* service : {SvcExportMenuCommand, SvcImportMenuCommand}) {
        SCOPED_TRACE(service);
        // Clears what the earlier pass left, so that exactly one dialog is seen in each pass.
        devhost::DesktopReset();
        // The answer is queued first, since the call opens the dialog and returns only when it is
        // over. Cancelling is enough: the list of types is recorded, and no file is needed.
        devhost::CancelFileDialog();
        host().Call(service, 0, 0);
        ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].filterDescriptions,
                  (std::vector<std::string>{"Kontaktlisten-Sicherung (*.clb)", "Kontaktliste von gsICQ (*.cdb)",
                                            "Alle Dateien (*.*)"}));
    }
    plugin.End();
}

}  // namespace
