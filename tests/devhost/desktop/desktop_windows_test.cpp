// The Windows desktop: real message boxes and common dialogs read and
// answered by the WH_CBT hook of devhost/desktop/desktop_windows.cpp.
#include <chrono>
#include <cstring>
#include <string>

#include "tests/support/fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so the difference can't go negative when the system time is set back. The
// cast truncates: 1.9 ms comes out as 1.
long long MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class DesktopWindowsTest : public HostTest {
protected:
    // The structure keeps the pointer to file, not a copy, so the buffer must outlive the dialog
    // call. The size counts the terminating null too.
    OPENFILENAMEA Record(char* file, DWORD size, DWORD flags)
    {
        // Zeroing leaves the owner window null, which is why the tests expect a null owner for a
        // file dialog.
        OPENFILENAMEA r{};
        // This size ends the structure before the members added after version 4.00, so the dialog
        // does not read them.
        r.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        // The filter is a list of description and pattern pairs, each ended by a null. The
        // literal's own closing null supplies the second one that ends the list.
        r.lpstrFilter = "CLB files (*.clb)\0*.clb\0All files (*.*)\0*.*\0";
        // Filter indexes count from 1; 0 would mean a custom filter.
        r.nFilterIndex = 1;
        r.lpstrFile = file;
        r.nMaxFile = size;
        r.Flags = flags;
        return r;
    }
};

TEST_F(DesktopWindowsTest, MessageBoxIsRecordedAndAnsweredOk)
{
    size_t seenWhileShown = 0;
    HWND shown = nullptr;
    // MessageBoxA blocks until the box closes, so what holds while it is up can only be seen from
    // this callback. The count of 1 checked below shows that the box is recorded before the
    // callback runs, and the window handle shows that the box is still there.
    devhost::OnMessageBox([&](const devhost::BoxSeen&) {
        seenWhileShown = devhost::BoxesSeen().size();
        shown = FindWindowA("#32770", "Done");
    });
    auto t0 = Clock::now();
    int pressed = MessageBoxA(nullptr, "2 contacts imported\nThere are 2 contacts in the database", "Done", MB_OK);
    long long ms = MsSince(t0);
    EXPECT_EQ(pressed, IDOK);
    ASSERT_EQ(devhost::BoxesSeen().size(), 1u);
    const auto& box = devhost::BoxesSeen()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, "Done");
    EXPECT_EQ(box.text, "2 contacts imported\nThere are 2 contacts in the database");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(seenWhileShown, 1u);
    EXPECT_NE(shown, nullptr);
    printf("one message box: %lld ms\n", ms);
}

std::string WineExplorerValue(const char* key, const char* name)
{
    char value[64] = "";
    // On input this is the room in bytes, on return the bytes stored. A value that does not fit
    // makes the query fail and is reported as "(no value)".
    DWORD size = sizeof value;
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "(no key)";
    LONG got = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(k);
    // A registry string may be stored with or without its null, so the length is taken up to the
    // first null or the end of the buffer.
    return got == ERROR_SUCCESS ? std::string(value, strnlen(value, sizeof value)) : "(no value)";
}

// Under Xvfb without a window manager Wine waits about 2 s at each closing
// window unless the prefix runs in a virtual desktop: the prefix asks for one,
// and the screen the program sees is that desktop's, not the display's.
TEST_F(DesktopWindowsTest, WineRunsInAVirtualDesktop)
{
    // Wine's ntdll exports this function and the one in Windows does not, so a null address means
    // real Windows.
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr)
        GTEST_SKIP() << "not under Wine: windows close without delay";
    EXPECT_EQ(WineExplorerValue("Software\\Wine\\Explorer", "Desktop"), "Default");
    // The value read above names the desktop; its size is stored under that name in the Desktops
    // key.
    std::string size = WineExplorerValue("Software\\Wine\\Explorer\\Desktops", "Default");
    EXPECT_EQ(size, "1024x768");
    EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)),
              size) << "the screen is the virtual desktop's";
}

TEST_F(DesktopWindowsTest, BoxTypeFromButtonsAndIcon)
{
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL | MB_ICONERROR), IDOK);
    // A Yes/No box has no OK button, so here the answer is the affirmative one, Yes.
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_EQ(devhost::BoxesSeen().size(), 4u);
    // The recorded type must hold both button and icon bits: OK/Cancel is 0x1 and the error icon
    // 0x10, so this one is 0x11, and the Yes/No question is 0x4 with 0x20, or 0x24.
    EXPECT_EQ(devhost::BoxesSeen()[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONERROR));
    EXPECT_EQ(devhost::BoxesSeen()[1].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(devhost::BoxesSeen()[2].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(devhost::BoxesSeen()[3].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

TEST_F(DesktopWindowsTest, HundredBoxes)
{
    auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i)
        MessageBoxA(nullptr, "x", "y", MB_OK);
    long long ms = MsSince(t0);
    EXPECT_EQ(devhost::BoxesSeen().size(), 100u);
    printf("100 message boxes: %lld ms\n", ms);
}

TEST_F(DesktopWindowsTest, OpenDialogAnswered)
{
    std::string path = testing_support::PlatformPath(WriteTemp("in.clb", "g;1;n;\r\n"));
    char file[260] = "proposed.clb";
    OPENFILENAMEA r = Record(file, sizeof file, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // Differs from the 1 set by Record, so the index checked below must come from this call.
    r.nFilterIndex = 2;
    // The answer has to be set beforehand, because the call below returns only when the dialog has
    // closed.
    devhost::AnswerFileDialog(path);
    auto t0 = Clock::now();
    BOOL ok = GetOpenFileNameA(&r);
    long long ms = MsSince(t0);
    EXPECT_TRUE(ok) << CommDlgExtendedError();
    EXPECT_EQ(std::string(file), path);
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
    const auto& seen = devhost::FileDialogsSeen()[0];
    EXPECT_EQ(seen.save, 0);
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_EQ(seen.proposed, "proposed.clb");
    // Only the first half of each filter pair is recorded; the patterns are left out.
    EXPECT_EQ(seen.filterDescriptions, (std::vector<std::string>{"CLB files (*.clb)", "All files (*.*)"}));
    EXPECT_EQ(seen.filterIndex, 2u);
    EXPECT_TRUE(devhost::BoxesSeen().empty());
    printf("open dialog answered: %lld ms; path %s\n", ms, file);
}

TEST_F(DesktopWindowsTest, OpenDialogWithoutAnswerIsCancelled)
{
    char file[260] = "";
    OPENFILENAMEA r = Record(file, sizeof file, OFN_HIDEREADONLY);
    EXPECT_FALSE(GetOpenFileNameA(&r));
    // Asking for a cancel gives the same result as setting no answer, and both dialogs are
    // recorded.
    devhost::CancelFileDialog();
    EXPECT_FALSE(GetOpenFileNameA(&r));
    EXPECT_EQ(devhost::FileDialogsSeen().size(), 2u);
}

TEST_F(DesktopWindowsTest, SaveDialogReplaceQuestionAnsweredYes)
{
    // The file must exist already, or OFN_OVERWRITEPROMPT would have nothing to ask about.
    std::string path = testing_support::PlatformPath(WriteTemp("out.cdb", "old"));
    char file[260] = "contacts.cdb";
    OPENFILENAMEA r = Record(file, sizeof file, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    devhost::AnswerFileDialog(path);
    BOOL ok = GetSaveFileNameA(&r);
    EXPECT_TRUE(ok) << CommDlgExtendedError();
    EXPECT_EQ(std::string(file), path);
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
    EXPECT_EQ(devhost::FileDialogsSeen()[0].save, 1);
    EXPECT_EQ(devhost::FileDialogsSeen()[0].proposed, "contacts.cdb");
    ASSERT_EQ(devhost::BoxesSeen().size(), 1u);
    const auto& box = devhost::BoxesSeen()[0];
    // The replace question is a box of its own, owned by the dialog that asks it, unlike the boxes
    // the tests open without an owner.
    EXPECT_NE(box.owner, nullptr);
    EXPECT_EQ(box.type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    printf("replace box: [%s] %s\n", box.caption.c_str(), box.text.c_str());
}

TEST_F(DesktopWindowsTest, MissingFileIsRefusedThenCancelled)
{
    std::string path = testing_support::PlatformPath(TempPath("missing.clb"));
    char file[260] = "";
    OPENFILENAMEA r = Record(file, sizeof file, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    devhost::AnswerFileDialog(path);
    EXPECT_FALSE(GetOpenFileNameA(&r));
    // The refusal leaves the dialog open, so it has to be cancelled for the call to return. A
    // second box here would mean the answer was tried again or the watchdog had to step in.
    ASSERT_EQ(devhost::BoxesSeen().size(), 1u) << "the refusal, answered, and no watchdog report";
    EXPECT_NE(devhost::BoxesSeen()[0].caption, devhost::WatchdogCaption);
    printf("refusal box: [%s] %s\n", devhost::BoxesSeen()[0].caption.c_str(), devhost::BoxesSeen()[0].text.c_str());
}

TEST_F(DesktopWindowsTest, PathLongerThanBufferFails)
{
    std::string path = testing_support::PlatformPath(WriteTemp("a-rather-long-name.clb", "x"));
    // The file name alone is 22 characters, so the path cannot fit in 16 bytes whatever the folder
    // is.
    char file[16] = "";
    OPENFILENAMEA r = Record(file, sizeof file, OFN_HIDEREADONLY);
    devhost::AnswerFileDialog(path);
    EXPECT_FALSE(GetOpenFileNameA(&r));
    printf("CommDlgExtendedError %lx, boxes %zu\n", CommDlgExtendedError(), devhost::BoxesSeen().size());
}

TEST_F(DesktopWindowsTest, TempFolderUnderWine)
{
    printf("temp folder %s, platform path %s\n", folder_.c_str(), testing_support::PlatformPath(folder_).c_str());
    std::string path = WriteTemp("x.txt", "abc");
    HANDLE h = testing_support::OpenForReading(path);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(testing_support::RestOfFile(h), "abc");
    CloseHandle(h);
}

// A box whose dialog procedure takes no notice of OK, and of Cancel either
// unless honoursCancel: the watchdog must close it.
struct StuckBox {
    // The dialog procedure is a plain callback without an object, so its state is static and must
    // be set again before each dialog.
    static bool honoursCancel;
    static int cancels;                  // Cancel commands received
    static INT_PTR CALLBACK Procedure(HWND w, UINT message, WPARAM wParam, LPARAM)
    {
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            ++cancels;
            if (honoursCancel)
                EndDialog(w, IDCANCEL);
        }
        // TRUE for WM_COMMAND claims OK as handled though nothing was done, which keeps the box
        // open.
        return message == WM_INITDIALOG || message == WM_COMMAND ? TRUE : FALSE;
    }
};
bool StuckBox::honoursCancel = false;
int StuckBox::cancels = 0;

// A dialog template in memory: a static 0xFFFF and an OK button, which the
// desktop takes for a message box.
struct alignas(4) Template {
    WORD data[256];
};

// Advances by whole words, rounding up: 18 bytes take 9 words, 3 bytes take 2. The caller must
// keep the total within Template.
void Add(WORD*& p, const void* src, size_t bytes) { memcpy(p, src, bytes); p += (bytes + 1) / 2; }
// Each item must start on a 4-byte boundary. The offset is counted from base, so base must be
// aligned itself, as Template is. After the title 17 words are used, 34 bytes, and one word is
// skipped.
void Align(WORD*& p, const WORD* base) { if (((p - base) * 2) % 4) ++p; }

void MakeStuckBox(Template& t)
{
    WORD* base = t.data;
    WORD* p = base;
    // The 2 is the number of items and must match those appended below. Without DS_SETFONT in the
    // style, no font data follows the title.
    DLGTEMPLATE d{WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME, 0, 2, 10, 10, 200, 80};
    Add(p, &d, sizeof d);
    *p++ = 0; *p++ = 0;                         // menu, class
    const wchar_t title[] = L"Stuck";
    Add(p, title, sizeof title);
    Align(p, base);
    DLGITEMTEMPLATE s{WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 5, 150, 20, 0xFFFF};
    Add(p, &s, sizeof s);
    *p++ = 0xFFFF; *p++ = 0x0082;               // static
    // The zero word after an item's text is the size of its creation data: none.
    const wchar_t text[] = L"never closes";
    Add(p, text, sizeof text);
    *p++ = 0;
    Align(p, base);
    DLGITEMTEMPLATE b{WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 5, 40, 50, 14, IDOK};
    Add(p, &b, sizeof b);
    *p++ = 0xFFFF; *p++ = 0x0080;               // button
    const wchar_t ok[] = L"OK";
    Add(p, ok, sizeof ok);
    *p++ = 0;
}

// The watchdog with its times made short: a box that ignores OK is reported
// and sent Cancel; one that ignores Cancel too is ended a moment later.
TEST_F(DesktopWindowsTest, WatchdogClosesAStuckBox)
{
    struct {
        const char* name;
        bool honoursCancel;
    } rows[] = {{"closes at Cancel", true}, {"ignores Cancel: ended", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs an empty list, since exactly two boxes are counted at its end.
        devhost::DesktopReset();
        // The report checked below quotes this 150, so the two change together.
        devhost::SetWatchdogTimes({150, 150});
        StuckBox::honoursCancel = row.honoursCancel;
        StuckBox::cancels = 0;
        Template t{};
        MakeStuckBox(t);
        auto t0 = Clock::now();
        INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<DLGTEMPLATE*>(t.data),
                                            nullptr, StuckBox::Procedure, 0);
        printf("%s: closed after %lld ms, result %d\n", row.name, MsSince(t0), static_cast<int>(r));
        // In the first row this result comes from the procedure's own EndDialog. In the second the
        // procedure never ends the dialog, so the result comes from the watchdog.
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_EQ(StuckBox::cancels, 1) << "Cancel is pressed once";
        // The stuck dialog itself is recorded first, then the watchdog's report on it.
        ASSERT_EQ(devhost::BoxesSeen().size(), 2u);
        EXPECT_EQ(devhost::BoxesSeen()[0].text, "never closes");
        EXPECT_EQ(devhost::BoxesSeen()[1].caption, devhost::WatchdogCaption);
        EXPECT_EQ(devhost::BoxesSeen()[1].text,
                  "the window \"Stuck\" did not close within 150 ms; pressing Cancel");
        EXPECT_NE(devhost::BoxesSeen()[1].owner, nullptr) << "the stuck window";
    }
}

}  // namespace
