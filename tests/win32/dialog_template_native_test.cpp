// Dialog template 999 as the resource compiler built it, read from the .res
// file field by field, and the dialog model that creates the page from it.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/options_template.h"
#include "plugin/controls.h"
#include "win32/dialogs.h"

namespace {

using testing_support::OptionsControlCount;
using testing_support::OptionsControls;
using testing_support::StyleChild;
using Expected = testing_support::TemplateControl;
constexpr DWORD Center = 0x0800, SetFont = 0x0040;
constexpr WORD EnUpdate = 0x0400;     // EN_UPDATE: the model sends it; the layer's header has no name for it

// A notification code by name; one the model should not send, as its number.
std::string CodeName(WORD code)
{
    switch (code) {
    case BN_CLICKED: return "BN_CLICKED";
    case EN_SETFOCUS: return "EN_SETFOCUS";
    case EN_KILLFOCUS: return "EN_KILLFOCUS";
    case EN_CHANGE: return "EN_CHANGE";
    case EnUpdate: return "EN_UPDATE";
    default: return std::to_string(code);
    }
}

std::vector<unsigned char> ReadRes()
{
    std::ifstream in(QUORBEL_BINARY_DIR "/options.res", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A cursor over little-endian fields that fails the test instead of reading
// past the end.
struct Cursor {
    const std::vector<unsigned char>& bytes;
    size_t at;
    size_t end;

    bool Has(size_t n) const { return at <= end && end - at >= n; }
    WORD Word()
    {
        EXPECT_TRUE(Has(2)) << "past the end at " << at;
        if (!Has(2))
            return 0;
        WORD w = static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return w;
    }
    DWORD Dword()
    {
        DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    BYTE Byte()
    {
        EXPECT_TRUE(Has(1));
        return Has(1) ? bytes[at++] : 0;
    }
    // UTF-16 text up to its NUL; characters past 0x7F are kept as '#'.
    std::string Text()
    {
        std::string s;
        for (WORD c = Word(); c != 0 && Has(0); c = Word())
            s.push_back(c < 0x80 ? static_cast<char>(c) : '#');
        return s;
    }
    // "#n" for an ordinal, else the text.
    std::string TextOrOrdinal()
    {
        if (Has(2) && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) {
            at += 2;
            return "#" + std::to_string(Word());
        }
        return Text();
    }
    void Align(size_t base) { at = base + ((at - base + 3) & ~static_cast<size_t>(3)); }
};

// The data of resource type 5 (a dialog) named 999, found by walking the
// file's resource headers.
bool FindTemplate(const std::vector<unsigned char>& res, size_t* start, size_t* size, int* found)
{
    *found = 0;
    size_t entry = 0;
    bool have = false;
    while (entry + 8 <= res.size()) {
        Cursor c{res, entry, res.size()};
        DWORD dataSize = c.Dword();
        DWORD headerSize = c.Dword();
        std::string type = c.TextOrOrdinal();
        std::string name = c.TextOrOrdinal();
        if (headerSize < 16 || entry + headerSize + dataSize > res.size())
            return false;
        if (type == "#5" && name == "#999") {
            ++*found;
            *start = entry + headerSize;
            *size = dataSize;
            have = true;
        }
        entry = (entry + headerSize + dataSize + 3) & ~static_cast<size_t>(3);
    }
    return have && entry == res.size();
}

TEST(DialogTemplate, CompiledTemplateFieldByField)
{
    std::vector<unsigned char> res = ReadRes();
    ASSERT_FALSE(res.empty()) << "no " QUORBEL_BINARY_DIR "/options.res";
    size_t start = 0, size = 0;
    int found = 0;
    ASSERT_TRUE(FindTemplate(res, &start, &size, &found)) << "no dialog 999 in the resource file";
    EXPECT_EQ(found, 1) << "one dialog 999";

    Cursor t{res, start, start + size};
    EXPECT_EQ(t.Word(), 1) << "version";
    EXPECT_EQ(t.Word(), 0xFFFF) << "signature: the extended form";
    EXPECT_EQ(t.Dword(), 0u) << "help id";
    EXPECT_EQ(t.Dword(), 0u) << "extended style";
    EXPECT_EQ(t.Dword(), StyleChild | Center | SetFont) << "style, and no other bit";
    WORD count = t.Word();
    EXPECT_EQ(count, 17);
    EXPECT_EQ(static_cast<short>(t.Word()), 0) << "x";
    EXPECT_EQ(static_cast<short>(t.Word()), 0) << "y";
    EXPECT_EQ(static_cast<short>(t.Word()), 299) << "width";
    EXPECT_EQ(static_cast<short>(t.Word()), 242) << "height";
    EXPECT_EQ(t.TextOrOrdinal(), "") << "no menu";
    EXPECT_EQ(t.TextOrOrdinal(), "") << "the default class";
    EXPECT_EQ(t.Text(), "") << "an empty caption";
    EXPECT_EQ(t.Word(), 8) << "point size";
    EXPECT_EQ(t.Word(), 0) << "weight";
    EXPECT_EQ(t.Byte(), 0) << "not italic";
    EXPECT_EQ(t.Byte(), 0) << "character set";
    EXPECT_EQ(t.Text(), "MS Sans Serif");

    ASSERT_EQ(count, OptionsControlCount);
    for (const Expected& e : OptionsControls) {
        SCOPED_TRACE(e.name);
        t.Align(start);
        EXPECT_EQ(t.Dword(), 0u) << "help id";
        EXPECT_EQ(t.Dword(), 0u) << "extended style";
        EXPECT_EQ(t.Dword(), e.style);
        EXPECT_EQ(static_cast<short>(t.Word()), e.x);
        EXPECT_EQ(static_cast<short>(t.Word()), e.y);
        EXPECT_EQ(static_cast<short>(t.Word()), e.cx);
        EXPECT_EQ(static_cast<short>(t.Word()), e.cy);
        EXPECT_EQ(t.Dword(), static_cast<DWORD>(e.id));
        EXPECT_EQ(t.TextOrOrdinal(), "#" + std::to_string(e.classOrdinal));
        EXPECT_EQ(t.TextOrOrdinal(), e.text);
        EXPECT_EQ(t.Word(), 0) << "no creation data";
    }
    t.Align(start);
    EXPECT_EQ(t.at, start + size) << "nothing after the last control";
}

// The model builds the page from that same file, built into the program.
class DialogModelTest : public ::testing::Test {
protected:
    struct Seen {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    static std::vector<Seen>& Log()
    {
        static std::vector<Seen> log;
        return log;
    }
    static INT_PTR CALLBACK Procedure(HWND, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Log().push_back(Seen{message, wParam, lParam});
        return message == WM_INITDIALOG ? 1 : 0;
    }
    void SetUp() override
    {
        Log().clear();
        parent = ModelCreateWindow();
        dialog = ModelCreateDialog(ModelModuleInstance(), MAKEINTRESOURCEA(IDD_OPTIONS), parent, Procedure, 0x1234);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        ModelDestroyWindow(parent);
        EXPECT_FALSE(ModelIsWindow(dialog)) << "the page goes with its parent";
    }
    // The WM_COMMAND notifications logged, as "control:code" by name.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> all;
        for (const Seen& s : Log())
            if (s.message == WM_COMMAND)
                all.push_back(testing_support::ControlName(LOWORD(s.wParam)) + ":" + CodeName(HIWORD(s.wParam)));
        return all;
    }
    HWND parent = nullptr, dialog = nullptr;
};

TEST_F(DialogModelTest, ControlsAreTheTemplatesInTabOrder)
{
    ModelDialogInfo info;
    ASSERT_TRUE(ModelDialogDescription(dialog, &info));
    EXPECT_EQ(info.style, StyleChild | Center | SetFont);
    EXPECT_EQ(info.cx, 299);
    EXPECT_EQ(info.cy, 242);
    EXPECT_EQ(info.font, "MS Sans Serif");
    EXPECT_EQ(info.caption, "");
    std::vector<ModelControl> controls = ModelControls(dialog);
    ASSERT_EQ(controls.size(), OptionsControlCount);
    for (size_t i = 0; i < controls.size(); ++i) {
        const Expected& e = OptionsControls[i];
        const ModelControl& c = controls[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.classOrdinal, e.classOrdinal);
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        EXPECT_EQ(ModelDialogItem(dialog, e.id), c.window);
        EXPECT_EQ(GetParent(c.window), dialog);
    }
    EXPECT_EQ(GetParent(dialog), parent);
    EXPECT_EQ(GetParent(parent), nullptr);
}

TEST_F(DialogModelTest, CreationSendsFontThenInitDialogAndFocusesTheFirstTabStop)
{
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[0].message, static_cast<UINT>(WM_SETFONT));
    EXPECT_EQ(Log()[1].message, static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(Log()[1].wParam, reinterpret_cast<WPARAM>(ModelDialogItem(dialog, IDC_STARTUPIMPORT)));
    EXPECT_EQ(Log()[1].lParam, 0x1234);
    EXPECT_EQ(ModelFocus(), ModelDialogItem(dialog, IDC_STARTUPIMPORT)) << "the group box is no tab stop";
    EXPECT_EQ(Log().size(), 2u) << "a check box taking the focus tells nothing";
}

TEST_F(DialogModelTest, UnknownModuleOrTemplateCreatesNothing)
{
    static char other;
    EXPECT_EQ(ModelCreateDialog(reinterpret_cast<HINSTANCE>(&other), MAKEINTRESOURCEA(IDD_OPTIONS), parent, Procedure, 0), nullptr);
    EXPECT_EQ(ModelCreateDialog(ModelModuleInstance(), MAKEINTRESOURCEA(998), parent, Procedure, 0), nullptr);
    EXPECT_EQ(ModelCreateDialog(ModelModuleInstance(), "OPTIONS", parent, Procedure, 0), nullptr);
    EXPECT_EQ(ModelCreateDialog(ModelModuleInstance(), MAKEINTRESOURCEA(IDD_OPTIONS), nullptr, Procedure, 0), nullptr)
        << "a child dialog needs a parent";
    HWND byName = ModelCreateDialog(ModelModuleInstance(), "#999", parent, Procedure, 0);
    EXPECT_NE(byName, nullptr);
    ModelDestroyWindow(byName);
}

TEST_F(DialogModelTest, EditTextChangesNotifyTheDialog)
{
    Log().clear();
    EXPECT_TRUE(SetDlgItemTextA(dialog, IDC_CLBPATH, "abc"));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"IDC_CLBPATH:EN_UPDATE", "IDC_CLBPATH:EN_CHANGE"})) << "EN_UPDATE, then EN_CHANGE";
    EXPECT_EQ(Log().back().lParam, reinterpret_cast<LPARAM>(ModelDialogItem(dialog, IDC_CLBPATH)));
    Log().clear();
    EXPECT_TRUE(SetDlgItemTextA(dialog, IDC_CLBPATH_BROWSE, "Pick"));
    EXPECT_TRUE(Commands().empty()) << "a button's text changes quietly";
    EXPECT_FALSE(SetDlgItemTextA(dialog, 4711, "x"));

    Log().clear();
    EXPECT_TRUE(ModelType(dialog, IDC_EXPORTPATH, "typed"));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"IDC_EXPORTPATH:EN_SETFOCUS", "IDC_EXPORTPATH:EN_UPDATE", "IDC_EXPORTPATH:EN_CHANGE"}))
        << "focus into the field, then the change";
    Log().clear();
    EXPECT_TRUE(ModelSetFocus(dialog, IDC_CLBPATH));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"IDC_EXPORTPATH:EN_KILLFOCUS", "IDC_CLBPATH:EN_SETFOCUS"})) << "EN_KILLFOCUS, then EN_SETFOCUS";
    Log().clear();
    EXPECT_TRUE(ModelClick(dialog, IDC_EXPORT_NOW));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"IDC_CLBPATH:EN_KILLFOCUS", "IDC_EXPORT_NOW:BN_CLICKED"})) << "the click takes the focus first";
    EXPECT_FALSE(ModelType(dialog, IDC_EXPORT_NOW, "x")) << "a button is no field";
}

TEST_F(DialogModelTest, GetDlgItemTextCopiesAtMostSizeLessOne)
{
    SetDlgItemTextA(dialog, IDC_CLBPATH, "abcdef");
    struct {
        int size;
        UINT result;
        const char* text;
    } rows[] = {{7, 6, "abcdef"}, {100, 6, "abcdef"}, {6, 5, "abcde"}, {2, 1, "a"}, {1, 0, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        char buffer[104];
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetDlgItemTextA(dialog, IDC_CLBPATH, buffer + 2, row.size), row.result);
        EXPECT_STREQ(buffer + 2, row.text);
        EXPECT_EQ(buffer[2 + row.size], '#') << "nothing written past the buffer";
        EXPECT_EQ(buffer[1], '#');
    }
    char untouched[4] = "xyz";
    EXPECT_EQ(GetDlgItemTextA(dialog, IDC_CLBPATH, untouched, 0), 0u);
    EXPECT_STREQ(untouched, "xyz");
    EXPECT_EQ(GetDlgItemTextA(dialog, 4711, untouched, 4), 0u);
    EXPECT_STREQ(untouched, "") << "an unknown control reads as empty";
}

TEST_F(DialogModelTest, CheckBoxesAndClicks)
{
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FORMATGSICQ), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_TRUE(CheckDlgButton(dialog, IDC_FORMATGSICQ, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FORMATGSICQ), static_cast<UINT>(BST_CHECKED));
    Log().clear();
    EXPECT_TRUE(ModelClick(dialog, IDC_FORMATGSICQ));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FORMATGSICQ), static_cast<UINT>(BST_UNCHECKED)) << "an automatic box toggles";
    EXPECT_EQ(Commands(), std::vector<std::string>{"IDC_FORMATGSICQ:BN_CLICKED"});
    EXPECT_TRUE(ModelClick(dialog, IDC_FORMATGSICQ));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FORMATGSICQ), static_cast<UINT>(BST_CHECKED));

    EXPECT_TRUE(CheckDlgButton(dialog, IDC_EXPORT_NOW, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_EXPORT_NOW), static_cast<UINT>(BST_UNCHECKED)) << "a push button holds no check";
    Log().clear();
    EXPECT_FALSE(ModelClick(dialog, IDC_STARTUPIMPORT_GROUP)) << "a group box takes no click";
    EXPECT_FALSE(ModelClick(dialog, IDC_CLBPATH));
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(CheckDlgButton(dialog, 4711, BST_CHECKED));
}

TEST_F(DialogModelTest, MessagesToTheParentAreRecordedToTheDialogRun)
{
    EXPECT_EQ(SendMessageA(parent, PSM_CHANGED, 0, 0), 0);
    ASSERT_EQ(ModelMessagesTo(parent).size(), 1u);
    EXPECT_EQ(ModelMessagesTo(parent)[0].message, static_cast<UINT>(PSM_CHANGED));
    Log().clear();
    EXPECT_EQ(SendMessageA(dialog, WM_INITDIALOG, 0, 5), 1) << "the procedure's own result";
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].lParam, 5);
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0), 0) << "no such window";
}

}  // namespace
