// The scripted desktop on Windows (and under Wine): the real MessageBoxA,
// GetOpenFileNameA and GetSaveFileNameA run, and a thread-local WH_CBT hook
// reads each message box or Explorer-style file dialog as it is activated,
// records it as devhost/desktop.h says, and answers it. Nothing is wrapped:
// everything recorded here is read back from the real window, so some fields
// of FileDialogSeen cannot be known (see RecordFileDialog).
//
// How a window is met:
//  - HCBT_ACTIVATE for a top-level dialog ("#32770") starts a one-shot timer on
//    that window (the shortest there is, 10 ms), so that the window is read and
//    answered from its own modal loop once its WM_INITDIALOG has finished,
//    not inside the activation.
//  - The timer classifies the window once (a message box, a file dialog or
//    something else, which is left alone), then acts on it and starts a
//    watchdog timer on it.
//  - A message box is recorded, the observer is called while it is shown, and
//    its OK button is pressed (a box without OK, such as the save dialog's own
//    "replace the existing file?" question, gets Yes; failing both, its first
//    visible button).
//  - A file dialog is recorded, then given the next scripted answer: the path
//    is typed into the file name box (each '/' as a backslash) and OK
//    pressed; with no answer queued, or a cancel queued, Cancel is pressed.
//    When the dialog is activated again after that (it showed a box of its
//    own about the name and stayed open), Cancel is pressed: one dialog takes
//    one answer, as natively.
//  - Watchdog: a window the desktop answered that is still open 20 s later is
//    a failure. It is printed to standard error and recorded as a box with
//    the caption WatchdogCaption (so a test comparing boxes fails), and Cancel
//    is pressed; 5 s later EndDialog is called; 5 s after that the program
//    prints and aborts rather than hang. A test of the watchdog itself makes
//    these times short (SetWatchdogTimes).
// Buttons are pressed by posting WM_COMMAND (id, BN_CLICKED) to the dialog,
// as a click on the button would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "devhost/desktop/desktop_script.h"

namespace devhost {

namespace {

constexpr int MessageTextId = 0xFFFF;   // the text of a message box
constexpr int FileNameId = 0x47C;       // cmb13: the file name box of an Explorer-style dialog
constexpr int FileTypeId = 0x470;       // cmb1: the file type list
constexpr UINT_PTR ActTimer = 0x5141;
constexpr UINT_PTR WatchdogTimer = 0x5142;
constexpr UINT ActDelayMs = 1;          // raised by the system to USER_TIMER_MINIMUM

enum class Kind { Other, Box, FileDialog };   // Box: a message box

struct WindowState {
    Kind kind = Kind::Other;
    int rounds = 0;                     // times the desktop has acted on it
    int watchdogStage = 0;
};

// The hook's own state; what it records goes to the shared script.
struct HookState {
    std::map<HWND, WindowState> windows;
    HHOOK hook = nullptr;
    DWORD hookThread = 0;
    WatchdogTimes watchdog = DefaultWatchdogTimes;
};

HookState& S()
{
    static HookState state;
    return state;
}

std::string ClassOf(HWND w)
{
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string TextOf(HWND w)
{
    if (w == nullptr)
        return {};
    int length = GetWindowTextLengthA(w);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = GetWindowTextA(w, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

bool Visible(HWND control)
{
    return control != nullptr && (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool IsPushButton(HWND control)
{
    LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    return ClassOf(control) == "Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// A message box: a top-level "#32770" whose text is static control 0xFFFF and
// whose children are only statics (the text, the icon) and push buttons, at
// least one of them a visible box button (IDOK .. IDCONTINUE).
bool LooksLikeMessageBox(HWND w)
{
    HWND text = GetDlgItem(w, MessageTextId);
    if (text == nullptr || ClassOf(text) != "Static")
        return false;
    bool button = false;
    for (HWND c = GetWindow(w, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        std::string cls = ClassOf(c);
        if (cls == "Static")
            continue;
        if (!IsPushButton(c))
            return false;
        int id = GetDlgCtrlID(c);
        if (id >= IDOK && id <= IDCONTINUE && Visible(c))
            button = true;
    }
    return button;
}

bool LooksLikeFileDialog(HWND w)
{
    return GetDlgItem(w, FileNameId) != nullptr && GetDlgItem(w, FileTypeId) != nullptr;
}

Kind Classify(HWND w)
{
    if (ClassOf(w) != "#32770" || (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) != 0)
        return Kind::Other;
    if (LooksLikeFileDialog(w))
        return Kind::FileDialog;
    if (LooksLikeMessageBox(w))
        return Kind::Box;
    return Kind::Other;
}

bool HasButton(HWND w, int id)
{
    return Visible(GetDlgItem(w, id));
}

// The box's type as far as the window shows it: the button set (MB_OK when OK
// is the only button) from the visible buttons, MB_HELP from a Help button,
// and the icon by comparing the icon static's icon with the system's shared
// icons (a box without an icon adds nothing; an icon of another kind gives
// MB_USERICON). Default button, modality and the other option bits cannot be
// told from the window and stay 0.
UINT TypeOf(HWND w)
{
    bool ok = HasButton(w, IDOK), cancel = HasButton(w, IDCANCEL), abort = HasButton(w, IDABORT),
         retry = HasButton(w, IDRETRY), ignore = HasButton(w, IDIGNORE), yes = HasButton(w, IDYES),
         no = HasButton(w, IDNO), tryAgain = HasButton(w, IDTRYAGAIN), cont = HasButton(w, IDCONTINUE);
    UINT type = MB_OK;
    if (abort && retry && ignore)
        type = MB_ABORTRETRYIGNORE;
    else if (yes && no && cancel)
        type = MB_YESNOCANCEL;
    else if (yes && no)
        type = MB_YESNO;
    else if (tryAgain || cont)
        type = MB_CANCELTRYCONTINUE;
    else if (retry && cancel)
        type = MB_RETRYCANCEL;
    else if (ok && cancel)
        type = MB_OKCANCEL;
    if (HasButton(w, IDHELP))
        type |= MB_HELP;

    for (HWND c = GetWindow(w, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) != "Static" || (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            continue;
        HICON icon = reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0));
        if (icon == nullptr)
            continue;
        if (icon == LoadIconA(nullptr, IDI_HAND))
            type |= MB_ICONHAND;
        else if (icon == LoadIconA(nullptr, IDI_QUESTION))
            type |= MB_ICONQUESTION;
        else if (icon == LoadIconA(nullptr, IDI_EXCLAMATION))
            type |= MB_ICONEXCLAMATION;
        else if (icon == LoadIconA(nullptr, IDI_ASTERISK))
            type |= MB_ICONASTERISK;
        else
            type |= MB_USERICON;
        break;
    }
    return type;
}

void Press(HWND w, int id)
{
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, id)));
}

// "20 s", or "250 ms" for a time of no whole seconds.
std::string Duration(UINT ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

void CALLBACK WatchdogProc(HWND w, UINT, UINT_PTR id, DWORD);

void ArmWatchdog(HWND w, WindowState& state)
{
    state.watchdogStage = 0;
    SetTimer(w, WatchdogTimer, S().watchdog.stuckMs, WatchdogProc);
}

void CALLBACK WatchdogProc(HWND w, UINT, UINT_PTR id, DWORD)
{
    auto it = S().windows.find(w);
    if (it == S().windows.end() || !IsWindow(w)) {
        KillTimer(w, id);
        return;
    }
    WindowState& state = it->second;
    std::string caption = TextOf(w);
    switch (state.watchdogStage++) {
    case 0: {
        std::string text = "the window \"" + caption + "\" did not close within " + Duration(S().watchdog.stuckMs) +
                           "; pressing Cancel";
        fprintf(stderr, "%s: %s\n", WatchdogCaption, text.c_str());
        fflush(stderr);
        Script().boxes.push_back(BoxSeen{w, text, WatchdogCaption, MB_OK});
        Press(w, IDCANCEL);
        SetTimer(w, WatchdogTimer, S().watchdog.graceMs, WatchdogProc);
        break;
    }
    case 1:
        fprintf(stderr, "%s: the window \"%s\" is still open; ending it\n", WatchdogCaption, caption.c_str());
        fflush(stderr);
        EndDialog(w, IDCANCEL);
        break;
    default:
        fprintf(stderr, "%s: the window \"%s\" cannot be closed; aborting\n", WatchdogCaption, caption.c_str());
        fflush(stderr);
        std::abort();
    }
}

void AnswerBox(HWND w, WindowState& state)
{
    if (state.rounds++ > 0)
        return;                          // pressed already; activated again before it closed
    BoxSeen box{GetWindow(w, GW_OWNER), TextOf(GetDlgItem(w, MessageTextId)), TextOf(w), TypeOf(w)};
    Script().boxes.push_back(box);
    auto observer = Script().observer;
    if (observer)
        observer(box);
    int button = HasButton(w, IDOK) ? IDOK : HasButton(w, IDYES) ? IDYES : 0;
    for (int id = IDOK; button == 0 && id <= IDCONTINUE; ++id)
        if (HasButton(w, id))
            button = id;
    Press(w, button != 0 ? button : IDOK);
    ArmWatchdog(w, state);
}

// "&Save" -> "save"
std::string Plain(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != '&')
            plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return plain;
}

// What the window shows of the dialog. Read: save (the OK button says "Save",
// or the title begins with "Save"; the system's English texts, which Wine
// shows under the C locale), owner (GW_OWNER), filterDescriptions (the file
// type list's items as shown, one per filter; the patterns are not shown, so
// filter stays empty), filterIndex (the selected item + 1) and proposed (the file
// name box as the dialog opened; the dialog shows only the name part of a
// path it was given, and opens in that path's folder).
// Not readable from a window, left 0 / false / null: structSize, instance, filter,
// customFilter, maxFile, fileTitle, initialDir, title, flags,
// defaultExtension, hook.
void RecordFileDialog(HWND w)
{
    FileDialogSeen seen{};
    std::string ok = Plain(TextOf(GetDlgItem(w, IDOK)));
    seen.save = ok == "save" || Plain(TextOf(w)).compare(0, 4, "save") == 0 ? 1 : 0;
    seen.owner = GetWindow(w, GW_OWNER);
    HWND types = GetDlgItem(w, FileTypeId);
    LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageA(types, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0)
            continue;
        std::string item(static_cast<size_t>(length) + 1, '\0');
        LRESULT got = SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0]));
        item.resize(got > 0 ? static_cast<size_t>(got) : 0);
        seen.filterDescriptions.push_back(item);
    }
    LRESULT selected = SendMessageA(types, CB_GETCURSEL, 0, 0);
    seen.filterIndex = selected >= 0 ? static_cast<DWORD>(selected + 1) : 0;
    seen.proposed = TextOf(GetDlgItem(w, FileNameId));
    Script().dialogs.push_back(seen);
}

void AnswerDialog(HWND w, WindowState& state)
{
    if (state.rounds++ == 0) {
        RecordFileDialog(w);
        FileAnswer answer{false, {}};
        if (!Script().answers.empty()) {
            answer = Script().answers.front();
            Script().answers.pop_front();
        }
        if (answer.confirm) {
            // Typed with backslashes: Wine's dialog refuses a '/' in the name
            // ("Invalid character(s) in path"), and the tests' temporary
            // paths are "C:/users/...". The dialog then hands back its own
            // full path, with backslashes.
            std::string typed = answer.path;
            for (char& c : typed)
                if (c == '/')
                    c = '\\';
            SetDlgItemTextA(w, FileNameId, typed.c_str());
            Press(w, IDOK);
        } else {
            Press(w, IDCANCEL);
        }
    } else {
        Press(w, IDCANCEL);              // it refused the name and stayed open
    }
    ArmWatchdog(w, state);
}

void CALLBACK ActProc(HWND w, UINT, UINT_PTR id, DWORD)
{
    KillTimer(w, id);
    if (!IsWindow(w))
        return;
    auto it = S().windows.find(w);
    if (it == S().windows.end()) {
        WindowState state;
        state.kind = Classify(w);
        it = S().windows.emplace(w, state).first;
    }
    WindowState& state = it->second;
    if (state.kind == Kind::Box)
        AnswerBox(w, state);
    else if (state.kind == Kind::FileDialog)
        AnswerDialog(w, state);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND w = reinterpret_cast<HWND>(wParam);
        if (w != nullptr && ClassOf(w) == "#32770" && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) == 0) {
            auto it = S().windows.find(w);
            if (it == S().windows.end() || it->second.kind != Kind::Other)
                SetTimer(w, ActTimer, ActDelayMs, ActProc);
        }
    } else if (code == HCBT_DESTROYWND) {
        S().windows.erase(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(S().hook, code, wParam, lParam);
}

void InstallHook()
{
    DWORD thread = GetCurrentThreadId();
    if (S().hook != nullptr && S().hookThread == thread)
        return;
    if (S().hook != nullptr)
        UnhookWindowsHookEx(S().hook);
    S().hook = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, thread);
    S().hookThread = thread;
    if (S().hook == nullptr) {
        fprintf(stderr, "devhost: SetWindowsHookExA(WH_CBT) failed (%lu)\n", GetLastError());
        std::abort();
    }
}

}  // namespace

void DesktopReset()
{
    InstallHook();
    ClearScript();
    S().watchdog = DefaultWatchdogTimes;
}

void SetWatchdogTimes(WatchdogTimes times)
{
    S().watchdog = times;
}

}  // namespace devhost
