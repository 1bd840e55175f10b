// The messenger test's hand on the Wine desktop: a Windows program run in the
// messenger's virtual desktop that reads every message box and file dialog
// the messenger shows, writes it down and answers it, as a user pressing
// Return would. Driven through files in one folder (tests/messenger/lib.sh):
//
//   hand.exe FOLDER
//
//   FOLDER\events.log   written: one line per window met, fields separated by
//                       a TAB:  box CAPTION TEXT  or  dialog TITLE NAME TYPE
//                       (a file dialog: its title, the proposed file name and
//                       the selected file type). Control bytes in the texts
//                       are written as \n, \r, \t or \xNN; other bytes as they
//                       are, in the ANSI code page the messenger runs in.
//   FOLDER\answers      read: one line for each file dialog in turn, the path
//                       to type into it, or "cancel"; with no line left, the
//                       dialog is cancelled.
//   FOLDER\close        when it appears: the messenger is asked to exit, as a
//                       click on its window's close button does (WM_CLOSE to
//                       each of its visible top-level windows that is no
//                       dialog); the file is then removed.
//   FOLDER\stop         when it appears: the hand writes FOLDER\windows.txt,
//                       the visible top-level windows of the programs under
//                       test (not its own, not those of Wine's desktop,
//                       taskbar and tray), one "CLASS TAB TITLE" line each,
//                       and ends.
//
// A message box gets its default button (OK for an MB_OK box; the save
// dialog's own "replace?" question gets Yes); a file dialog its answer and OK.
// Buttons are pressed by posting WM_COMMAND, as a click would.
#include <windows.h>
#include <dlgs.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int MessageTextId = 0xFFFF;   // a message box's text: a static control of no id
constexpr int FileNameId = cmb13;       // an Explorer-style file dialog's name box
constexpr int FileTypeId = cmb1;        // its file type list
constexpr DWORD PollMs = 20;

std::string Folder;

std::string InFolder(const char* name)
{
    return Folder + "\\" + name;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ClassOf(HWND w)
{
    char name[128] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

// The text of a window of another process: WM_GETTEXT, which the system
// carries across processes.
std::string TextOf(HWND w)
{
    if (w == nullptr)
        return {};
    char text[4096] = "";
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &got))
        return {};
    text[sizeof text - 1] = '\0';
    return text;
}

// A text made one field of a log line.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

void Log(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& f : fields)
        line += (line.empty() ? "" : "\t") + Escaped(f);
    line += "\n";
    if (FILE* f = fopen(InFolder("events.log").c_str(), "ab")) {
        fwrite(line.data(), 1, line.size(), f);
        fclose(f);
    }
}

// The answer for the n-th file dialog (from 0), without its line end; false
// when the file holds fewer lines.
bool Answer(size_t n, std::string* answer)
{
    FILE* f = fopen(InFolder("answers").c_str(), "rb");
    if (f == nullptr)
        return false;
    char line[2048];
    size_t i = 0;
    bool found = false;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (i++ == n) {
            line[strcspn(line, "\r\n")] = '\0';
            *answer = line;
            found = true;
            break;
        }
    }
    fclose(f);
    return found;
}

void Press(HWND w, int id)
{
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, id)));
}

bool IsTopDialog(HWND w)
{
    return ClassOf(w) == "#32770" && (GetWindowLongA(w, GWL_STYLE) & (WS_CHILD | WS_VISIBLE)) == WS_VISIBLE;
}

struct State {
    std::set<HWND> handled;     // answered, and still there
    size_t dialogs = 0;         // file dialogs met
    DWORD self = GetCurrentProcessId();
    DWORD desktop = 0;          // Wine's desktop, taskbar and tray: explorer.exe
};

// A window of the programs under test: neither the hand's nor the desktop's.
bool Foreign(const State& s, HWND w)
{
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    return process != s.self && process != s.desktop;
}

void Meet(State& s, HWND w)
{
    if (GetDlgItem(w, FileNameId) != nullptr && GetDlgItem(w, FileTypeId) != nullptr) {
        Log({"dialog", TextOf(w), TextOf(GetDlgItem(w, FileNameId)), TextOf(GetDlgItem(w, FileTypeId))});
        std::string answer;
        if (Answer(s.dialogs++, &answer) && answer != "cancel") {
            SendMessageTimeoutA(GetDlgItem(w, FileNameId), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer.c_str()),
                                SMTO_ABORTIFHUNG, 2000, nullptr);
            Press(w, IDOK);
        } else {
            Press(w, IDCANCEL);
        }
        return;
    }
    if (GetDlgItem(w, MessageTextId) != nullptr) {
        Log({"box", TextOf(w), TextOf(GetDlgItem(w, MessageTextId))});
        DWORD_PTR def = 0;
        SendMessageTimeoutA(w, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 2000, &def);
        Press(w, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
    }
}

BOOL CALLBACK Visit(HWND w, LPARAM parameter)
{
    State& s = *reinterpret_cast<State*>(parameter);
    if (!Foreign(s, w) || !IsTopDialog(w) || s.handled.count(w) != 0)
        return TRUE;
    s.handled.insert(w);
    Meet(s, w);
    return TRUE;
}

bool Visible(HWND w)
{
    return (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

// WM_CLOSE to each visible top-level window under test that is no dialog.
BOOL CALLBACK Close(HWND w, LPARAM parameter)
{
    const State& s = *reinterpret_cast<const State*>(parameter);
    if (Foreign(s, w) && Visible(w) && ClassOf(w) != "#32770")
        PostMessageA(w, WM_CLOSE, 0, 0);
    return TRUE;
}

struct Listing {
    const State* s;
    FILE* out;
};

BOOL CALLBACK List(HWND w, LPARAM parameter)
{
    const Listing& l = *reinterpret_cast<const Listing*>(parameter);
    if (Foreign(*l.s, w) && Visible(w)) {
        std::string line = Escaped(ClassOf(w)) + "\t" + Escaped(TextOf(w)) + "\n";
        fwrite(line.data(), 1, line.size(), l.out);
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: hand.exe FOLDER\n");
        return 2;
    }
    Folder = argv[1];
    State s;
    GetWindowThreadProcessId(GetDesktopWindow(), &s.desktop);
    while (!Exists(InFolder("stop"))) {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
        for (auto it = s.handled.begin(); it != s.handled.end();)
            it = IsWindow(*it) ? std::next(it) : s.handled.erase(it);
        if (Exists(InFolder("close"))) {
            EnumWindows(Close, reinterpret_cast<LPARAM>(&s));
            DeleteFileA(InFolder("close").c_str());
        }
        Sleep(PollMs);
    }
    std::string listing = InFolder("windows.txt");
    if (FILE* f = fopen(listing.c_str(), "wb")) {
        Listing l = {&s, f};
        EnumWindows(List, reinterpret_cast<LPARAM>(&l));
        fclose(f);
    }
    return 0;
}
