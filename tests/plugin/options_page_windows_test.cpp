// The options page of K_Quorbel.dll itself, as the messenger shows it: the
// DLL loaded, its Load run against the stand-in host, the page created by the
// host's options dialog from the DLL's own resource 999, and its controls
// read back from the real windows.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "devhost/core/plugin_loader.h"
#include "devhost/text/langpack.h"
#include "devhost/desktop/options_dialog.h"
#include "host/names.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "tests/support/options_template.h"
#include "plugin/options.h"
#include "plugin/controls.h"

using testing_support::PlatformPath;

namespace {

using testing_support::EditStyle;
using testing_support::OptionsControlCount;
using testing_support::OptionsControls;
using Expected = testing_support::TemplateControl;

std::string ClassOf(HWND w)
{
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string TextOf(HWND w)
{
    char text[512] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

class DllOptionsPageTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        std::string path = PlatformPath(QUORBEL_BINARY_DIR "/K_Quorbel.dll");
        ASSERT_TRUE(plugin.LoadDll(path)) << plugin.Problem();
        ASSERT_EQ(plugin.Start(host()), 0);
        dll = reinterpret_cast<HMODULE>(plugin.Instance());
        ASSERT_TRUE(dialog.Open()) << dialog.Problem();
        page = dialog.Page();
    }
    void TearDown() override
    {
        dialog.Close();
        plugin.End();
        HostTest::TearDown();
    }

    devhost::PluginLoader plugin;
    HMODULE dll = nullptr;
    devhost::OptionsDialog dialog;
    HWND page = nullptr;
};

TEST_F(DllOptionsPageTest, PageComesFromTheDllsOwnTemplate)
{
    ASSERT_EQ(host().pages.size(), 1u);
    const OPTIONSDIALOGPAGE& r = host().pages[0].record;
    EXPECT_EQ(r.instance, reinterpret_cast<HINSTANCE>(dll)) << "the DLL's module instance";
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
    int pixels = MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight, pixels) << "8 points";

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
    for (HWND c = GetWindow(page, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    ASSERT_EQ(children.size(), OptionsControlCount);
    for (size_t i = 0; i < children.size(); ++i) {
        const Expected& e = OptionsControls[i];
        HWND c = children[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(GetDlgCtrlID(c), e.id) << "template order";
        EXPECT_EQ(ClassOf(c), e.ClassName());
        // A drop-down list shows the item chosen, which the test of the list checks.
        if (e.style != testing_support::ListStyle) {
            EXPECT_EQ(TextOf(c), e.text);
        }
        DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        DWORD exStyle = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
        if (e.style == EditStyle) {
            // The three-dimensional look of dialogs turns an edit control's
            // WS_BORDER into WS_EX_CLIENTEDGE.
            EXPECT_TRUE((style & WS_BORDER) != 0 || (exStyle & WS_EX_CLIENTEDGE) != 0) << std::hex << style;
            style |= WS_BORDER;
            exStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
        }
        // A drop-down list gives its WS_VSCROLL to the list it opens.
        if (e.style == testing_support::ListStyle)
            style |= WS_VSCROLL;
        EXPECT_EQ(style, e.style) << std::hex << style;
        // The dialog manager creates every control with WS_EX_NOPARENTNOTIFY.
        EXPECT_EQ(exStyle & ~static_cast<DWORD>(WS_EX_NOPARENTNOTIFY), 0u) << std::hex << exStyle;

        // Position and size are converted from dialog units one by one.
        RECT expected = {e.x, e.y, e.cx, e.cy};
        ASSERT_TRUE(MapDialogRect(page, &expected));
        RECT actual;
        GetWindowRect(c, &actual);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right - actual.left, expected.right) << "width";
        // A drop-down list's window is its closed box; the template's height is that of the open list.
        if (e.style != testing_support::ListStyle) {
            EXPECT_EQ(actual.bottom - actual.top, expected.bottom) << "height";
        } else {
            EXPECT_LT(actual.bottom - actual.top, expected.bottom) << "height";
        }
    }
}

// What of each control's text does not fit it at the page's own font: a check
// box holds its box, a gap of an average character and the text; a push
// button the text inside its edges. One line per control cut, with the pixels.
std::vector<std::string> TextsCut(HWND page)
{
    std::vector<std::string> cut;
    for (const Expected& e : OptionsControls) {
        HWND c = GetDlgItem(page, e.id);
        std::string text = TextOf(c);
        if (text.empty())
            continue;
        HDC dc = GetDC(c);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(c, WM_GETFONT, 0, 0)));
        SIZE size = {};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        TEXTMETRICA metrics = {};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(c, dc);
        RECT client;
        GetClientRect(c, &client);
        int room = client.right;
        if (e.style == testing_support::CheckStyle)
            room -= GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth;
        else if (e.style != testing_support::LabelStyle)
            room -= 4 * GetSystemMetrics(SM_CXEDGE);
        if (size.cx > room)
            cut.push_back(std::string(e.name) + " \"" + text + "\": " + std::to_string(size.cx) + " px in " +
                          std::to_string(room));
    }
    // Each item of the drop-down list in its closed box, beside the arrow.
    for (const Expected& e : OptionsControls) {
        if (e.style != testing_support::ListStyle)
            continue;
        HWND c = GetDlgItem(page, e.id);
        RECT client;
        GetClientRect(c, &client);
        int room = client.right - GetSystemMetrics(SM_CXVSCROLL) - 4 * GetSystemMetrics(SM_CXEDGE);
        HDC dc = GetDC(c);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(c, WM_GETFONT, 0, 0)));
        LRESULT count = SendMessageA(c, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char item[256] = "";
            if (SendMessageA(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof item))
                continue;
            SendMessageA(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            SIZE size = {};
            GetTextExtentPoint32A(dc, item, static_cast<int>(strlen(item)), &size);
            if (size.cx > room)
                cut.push_back(std::string(e.name) + " \"" + item + "\": " + std::to_string(size.cx) + " px in " +
                              std::to_string(room));
        }
        SelectObject(dc, old);
        ReleaseDC(c, dc);
        if (count < 2)
            cut.push_back(std::string(e.name) + ": no items to measure");
    }
    return cut;
}

// The controls that leave the page, or overlap a control of another kind
// (but for a group box and what it holds), as "A" or "A B". The switches,
// one above the other, may touch by a dialog unit as the template has them.
std::vector<std::string> ControlsOutOfPlace(HWND page)
{
    std::vector<std::string> out;
    RECT client;
    GetClientRect(page, &client);
    auto rectOf = [page](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(page, id), &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    auto isGroup = [](const Expected& e) { return e.style == testing_support::GroupStyle; };
    for (size_t i = 0; i < OptionsControlCount; ++i) {
        const Expected& a = OptionsControls[i];
        RECT r = rectOf(a.id), inside;
        if (!IntersectRect(&inside, &r, &client) || !EqualRect(&inside, &r))
            out.push_back(a.name);
        for (size_t j = i + 1; j < OptionsControlCount; ++j) {
            const Expected& b = OptionsControls[j];
            if (a.style == b.style)
                continue;
            RECT s = rectOf(b.id), both;
            if (isGroup(a) || isGroup(b)) {
                const Expected& group = isGroup(a) ? a : b;
                RECT g = rectOf(group.id), other = isGroup(a) ? s : r, in;
                if (IntersectRect(&in, &g, &other) && EqualRect(&in, &other))
                    continue;   // inside its group box, the check box on its edge
            }
            if (IntersectRect(&both, &r, &s))
                out.push_back(std::string(a.name) + " " + b.name);
        }
    }
    return out;
}

// The face and kind of the font a window draws with.
std::string FontOf(HWND w)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return std::string(face) + ((metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0 ? "" : " (raster)");
}

// At the page's font as this Wine prefix gives "MS Sans Serif": without
// Windows' bitmap fonts in the prefix, a face of the system's own (DejaVu Sans
// on Debian), wider than the bitmap font the template was first laid out for
// and what the messenger showed in a fresh prefix.
TEST_F(DllOptionsPageTest, EveryTextFitsItsControlInEnglishAndGerman)
{
    devhost::Langpack german;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(devhost::ReadLangpack(PlatformPath(QUORBEL_SOURCE_DIR "/examples/langpack_german.txt"), 1252, &german,
                                      &warnings, &error))
        << error;
    for (bool inGerman : {false, true}) {
        SCOPED_TRACE(inGerman ? "German" : "English");
        dialog.Close();
        host().translations = inGerman ? german.translations : std::map<std::string, std::string>{};
        ASSERT_TRUE(dialog.Open()) << dialog.Problem();
        page = dialog.Page();
        EXPECT_EQ(TextOf(GetDlgItem(page, IDC_STARTUPIMPORT)),
                  inGerman ? "Beim Start CLB importieren" : "Autoimport a clb file on startup");
        EXPECT_EQ(TextOf(GetDlgItem(page, IDC_FILECODEPAGE)),
                  inGerman ? "Wie das System: Namen als Bytes" : "As the system: names kept as bytes");
        EXPECT_EQ(TextsCut(page), std::vector<std::string>{}) << FontOf(page);
        EXPECT_EQ(ControlsOutOfPlace(page), std::vector<std::string>{});
    }
}

TEST_F(DllOptionsPageTest, TabOrderIsTemplateOrderWithoutTheGroupBoxes)
{
    std::vector<std::string> order;
    HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
    ASSERT_NE(first, nullptr);
    HWND c = first;
    do {
        order.push_back(testing_support::ControlName(GetDlgCtrlID(c)));
        c = GetNextDlgTabItem(page, c, FALSE);
    } while (c != nullptr && c != first && order.size() < 32);
    EXPECT_EQ(order, (std::vector<std::string>{"IDC_STARTUPIMPORT", "IDC_CLBPATH", "IDC_CLBPATH_BROWSE", "IDC_EXPORT_NOW",
                                               "IDC_IMPORT_NOW", "IDC_EXPORTMENU", "IDC_IMPORTMENU", "IDC_ICQSTYLEBR",
                                               "IDC_FORMATGSICQ", "IDC_INCHIDDEN", "IDC_STARTUPEXPORT", "IDC_EXPORTPATH",
                                               "IDC_EXPORTPATH_BROWSE", "IDC_FILECODEPAGE"}));
}

TEST_F(DllOptionsPageTest, TheDllsPageOpensAppliesAndMarksChanges)
{
    EXPECT_TRUE(dialog.Checked(IDC_EXPORTMENU));
    EXPECT_TRUE(dialog.Checked(IDC_FORMATGSICQ));
    EXPECT_FALSE(dialog.Checked(IDC_STARTUPIMPORT));
    EXPECT_EQ(dialog.ChangedCount(), 0);
    ASSERT_TRUE(dialog.Click(IDC_STARTUPIMPORT));
    ASSERT_TRUE(dialog.Type(IDC_EXPORTPATH, "C:\\out\\contacts.cdb"));
    EXPECT_GE(dialog.ChangedCount(), 2);
    dialog.Apply();
    auto startup = host().Find(nullptr, ModuleName, StartupImportSetting);
    ASSERT_TRUE(startup.has_value());
    EXPECT_EQ(startup->type, DbvtByte);
    EXPECT_EQ(startup->number, 1u);
    auto path = host().Find(nullptr, ModuleName, ExportPathSetting);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->text, "C:\\out\\contacts.cdb");
}

}  // namespace
