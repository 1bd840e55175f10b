// The options page of K_Quorbel.dll itself, as the messenger shows it: the
// DLL loaded, its Load run against the stand-in host, the page created by the
// host's options dialog from the DLL's own resource 999, and its controls
// read back from the real windows.
#include <cstring>
#include <string>
#include <vector>

#include "devhost/options_dialog.h"
#include "host/names.h"
#include "tests/support/fixture.h"
#include "tests/support/options_template.h"
#include "plugin/options.h"
#include "settings/controls.h"

using testing_support::PlatformPath;

namespace {

using testing_support::EditStyle;
using testing_support::OptionsControlCount;
using testing_support::OptionsControls;
using Expected = testing_support::TemplateControl;

// The exported functions are called through these two types. The cast from GetProcAddress is
// unchecked, so parameters, result and calling convention must match what the DLL exports.
typedef int (*LoadFunction)(PLUGINLINK*);
typedef int (*UnloadFunction)();

// The buffer starts empty, so a failed call yields "" instead of stray bytes. A name longer than
// 63 characters is cut.
std::string ClassOf(HWND w)
{
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

// For a window of this process the system asks the window itself, so this reads an edit control's
// content as well as a caption. Text past 511 characters is cut, and a failure looks the same as
// an empty text.
std::string TextOf(HWND w)
{
    char text[512] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

class DllOptionsPageTest : public HostTest {
protected:
    // The order matters: the host must stand before Load gets its link, and Load must have run
    // before the dialog opens. A failed ASSERT leaves the later members null; the test body is
    // then skipped, but TearDown still runs.
    void SetUp() override
    {
        HostTest::SetUp();
        std::string path = PlatformPath(QUORBEL_BINARY_DIR "/K_Quorbel.dll");
        dll = LoadLibraryA(path.c_str());
        ASSERT_NE(dll, nullptr) << "cannot load " << path;
        load = reinterpret_cast<LoadFunction>(reinterpret_cast<void*>(GetProcAddress(dll, "Load")));
        unload = reinterpret_cast<UnloadFunction>(reinterpret_cast<void*>(GetProcAddress(dll, "Unload")));
        ASSERT_NE(load, nullptr);
        ASSERT_NE(unload, nullptr);
        ASSERT_EQ(load(host().Link()), 0);
        ASSERT_TRUE(dialog.Open()) << dialog.Problem();
        page = dialog.Page();
    }
    void TearDown() override
    {
        // The page goes first, because its dialog procedure is code in the DLL: freeing the
        // library under a live window would leave it calling unmapped memory. The host whose link
        // Load received goes last.
        dialog.Close();
        // Null when SetUp stopped before finding the export.
        if (unload != nullptr)
            unload();
        if (dll != nullptr)
            FreeLibrary(dll);
        HostTest::TearDown();
    }

    HMODULE dll = nullptr;
    LoadFunction load = nullptr;
    UnloadFunction unload = nullptr;
    devhost::OptionsDialog dialog;
    // Belongs to the dialog, which is closed in TearDown; the tests only read from it.
    HWND page = nullptr;
};

TEST_F(DllOptionsPageTest, PageComesFromTheDllsOwnTemplate)
{
    ASSERT_EQ(host().pages.size(), 1u);
    const OPTIONSDIALOGPAGE& r = host().pages[0].record;
    EXPECT_EQ(r.instance, reinterpret_cast<HINSTANCE>(dll)) << "the DLL's module instance";
    // Both sides are the number 999 carried in a pointer, so comparing pointers compares resource
    // numbers.
    EXPECT_EQ(r.templateName, MAKEINTRESOURCEA(999));
    EXPECT_NE(r.dialogProc, &OptionsDlgProc) << "the DLL's own procedure, not this program's copy";
    EXPECT_NE(FindResourceA(dll, MAKEINTRESOURCEA(999), reinterpret_cast<LPCSTR>(RT_DIALOG)), nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), dialog.Window());
    EXPECT_EQ(ClassOf(page), "#32770");
    EXPECT_EQ(TextOf(page), "") << "an empty caption";
    // The template's style; the host has shown the page, and the system gives
    // every dialog the three-dimensional look.
    DWORD style = static_cast<DWORD>(GetWindowLongA(page, GWL_STYLE));
    EXPECT_EQ(style & ~static_cast<DWORD>(WS_VISIBLE | DS_3DLOOK), static_cast<DWORD>(WS_CHILD | DS_CENTER | DS_SETFONT))
        << std::hex << style;
    EXPECT_EQ(GetWindowLongA(page, GWL_EXSTYLE), 0);

    // The dialog owns this font, so it is not deleted here.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTA logical = {};
    ASSERT_NE(GetObjectA(font, sizeof logical, &logical), 0);
    // The character set is not the template's: the dialog manager asks for
    // the default one (the template's 0 is checked in the compiled bytes).
    EXPECT_STREQ(logical.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(logical.lfWeight, 0);
    EXPECT_EQ(logical.lfItalic, 0);
    HDC screen = GetDC(nullptr);
    // A point is 1/72 inch, so at 96 pixels per inch 8 points give 10.67, which MulDiv rounds to
    // 11.
    int pixels = MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    // A negative height means character height and a positive one cell height; only the size is
    // compared.
    EXPECT_EQ(logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight, pixels) << "8 points";

    // Dialog units depend on the page's font, so the expected size is converted at run time. With
    // left and top at zero, right and bottom become the width and height in pixels.
    RECT size = {0, 0, 299, 242};
    ASSERT_TRUE(MapDialogRect(page, &size));
    RECT client;
    GetClientRect(page, &client);
    EXPECT_EQ(client.right, size.right) << "299 dialog units wide";
    EXPECT_EQ(client.bottom, size.bottom) << "242 dialog units high";
}

TEST_F(DllOptionsPageTest, ControlsReadBackFromTheWindow)
{
    std::vector<HWND> children;
    // Sibling order is the order in which the dialog manager created the controls, which lets each
    // child be matched to the table by index.
    for (HWND c = GetWindow(page, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    // Fatal, since the loop below indexes the table by the number of children.
    ASSERT_EQ(children.size(), OptionsControlCount);
    for (size_t i = 0; i < children.size(); ++i) {
        const Expected& e = OptionsControls[i];
        HWND c = children[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(GetDlgCtrlID(c), e.id) << "template order";
        EXPECT_EQ(ClassOf(c), e.ClassName());
        EXPECT_EQ(TextOf(c), e.text);
        DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        DWORD exStyle = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
        if (e.style == EditStyle) {
            // The three-dimensional look of dialogs turns an edit control's
            // WS_BORDER into WS_EX_CLIENTEDGE.
            EXPECT_TRUE((style & WS_BORDER) != 0 || (exStyle & WS_EX_CLIENTEDGE) != 0) << std::hex << style;
            // Brings both accepted forms to one: a control with only WS_EX_CLIENTEDGE now counts
            // as having WS_BORDER and no extended edge, so the two comparisons below serve every
            // control.
            style |= WS_BORDER;
            exStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
        }
        EXPECT_EQ(style, e.style) << std::hex << style;
        // The dialog manager creates every control with WS_EX_NOPARENTNOTIFY.
        EXPECT_EQ(exStyle & ~static_cast<DWORD>(WS_EX_NOPARENTNOTIFY), 0u) << std::hex << exStyle;

        // Position and size are converted from dialog units one by one.
        RECT expected = {e.x, e.y, e.cx, e.cy};
        ASSERT_TRUE(MapDialogRect(page, &expected));
        RECT actual;
        GetWindowRect(c, &actual);
        // GetWindowRect answers in screen coordinates. The rectangle is passed as two points, so
        // both corners move into the page's client coordinates.
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        // expected.right holds a converted width, not an edge; converting x + cx instead could
        // round to a different pixel.
        EXPECT_EQ(actual.right - actual.left, expected.right) << "width";
        EXPECT_EQ(actual.bottom - actual.top, expected.bottom) << "height";
    }
}

TEST_F(DllOptionsPageTest, TabOrderIsTemplateOrderWithoutTheGroupBoxes)
{
    std::vector<std::string> order;
    // With no starting control, this gives the page's first tab stop.
    HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
    ASSERT_NE(first, nullptr);
    HWND c = first;
    do {
        order.push_back(testing_support::ControlName(GetDlgCtrlID(c)));
        // The search wraps round, so coming back to the first control ends the loop. The limit of
        // 32 stops a cycle that never returns there. Hidden and disabled controls are skipped, so
        // the list also shows that those named can be reached.
        c = GetNextDlgTabItem(page, c, FALSE);
    } while (c != nullptr && c != first && order.size() < 32);
    EXPECT_EQ(order, (std::vector<std::string>{"IDC_STARTUPIMPORT", "IDC_CLBPATH", "IDC_CLBPATH_BROWSE", "IDC_EXPORT_NOW",
                                               "IDC_IMPORT_NOW", "IDC_EXPORTMENU", "IDC_IMPORTMENU", "IDC_ICQSTYLEBR",
                                               "IDC_FORMATGSICQ", "IDC_INCHIDDEN", "IDC_STARTUPEXPORT", "IDC_EXPORTPATH",
                                               "IDC_EXPORTPATH_BROWSE"}));
}

TEST_F(DllOptionsPageTest, TheDllsPageOpensAppliesAndMarksChanges)
{
    // Nothing has been stored by this test yet, so these are the states the page opens with;
    // filling the controls must not count as a change.
    EXPECT_TRUE(dialog.Checked(IDC_EXPORTMENU));
    EXPECT_TRUE(dialog.Checked(IDC_FORMATGSICQ));
    EXPECT_FALSE(dialog.Checked(IDC_STARTUPIMPORT));
    EXPECT_EQ(dialog.ChangedCount(), 0);
    ASSERT_TRUE(dialog.Click(IDC_STARTUPIMPORT));
    ASSERT_TRUE(dialog.Type(IDC_EXPORTPATH, "C:\\out\\contacts.cdb"));
    // A lower bound, because typing one text may notify the page more than once.
    EXPECT_GE(dialog.ChangedCount(), 2);
    dialog.Apply();
    // Read from the host's settings, not from the page, so this shows that Apply stored the
    // values. The click turned an unchecked box on, hence the byte 1.
    auto startup = host().Find(nullptr, ModuleName, "StartupImport");
    ASSERT_TRUE(startup.has_value());
    EXPECT_EQ(startup->type, DbvtByte);
    EXPECT_EQ(startup->number, 1u);
    auto path = host().Find(nullptr, ModuleName, "ExportPath");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->text, "C:\\out\\contacts.cdb");
}

}  // namespace
