// The scripted desktop behind win32/'s message boxes and file dialogs.
#include <cstring>
#include <deque>

#include "devhost/desktop.h"
#include "win32/desktop.h"

namespace devhost {

namespace {

// Answers message boxes and file dialogs from a script and records what was asked. DesktopReset
// installs the two functions and empties the script, so it comes before queued answers or an
// observer. Each file dialog uses up the oldest queued answer, and an empty queue counts as a
// cancel.
struct Script {
    std::vector<BoxSeen> boxes;
    std::vector<FileDialogSeen> dialogs;
    std::deque<FileAnswer> answers;
    std::function<void(const BoxSeen&)> observer;
};

Script& S()
{
    static Script script;
    return script;
}

int ScriptedMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    BoxSeen box{owner, text ? text : "", caption ? caption : "", type};
    S().boxes.push_back(box);
    // The box is recorded first, so an observer that reads BoxesSeen already finds it there.
    if (S().observer)
        S().observer(box);
    return IDOK;
}

std::vector<std::string> SplitFilter(const char* list)
{
    std::vector<std::string> parts;
    if (list == nullptr)
        return parts;
    // The list is a run of terminated strings closed by an empty one: "Text\0*.txt\0\0" gives the
    // parts "Text" and "*.txt".
    while (*list != '\0') {
        parts.emplace_back(list);
        list += strlen(list) + 1;
    }
    return parts;
}

BOOL ScriptedFileDialog(int save, OPENFILENAMEA* r)
{
    FileDialogSeen seen{save, r->lStructSize, r->hwndOwner, r->hInstance, SplitFilter(r->lpstrFilter), {},
                        r->lpstrCustomFilter != nullptr, r->nFilterIndex,
                        r->lpstrFile ? std::string(r->lpstrFile) : std::string(), r->nMaxFile,
                        r->lpstrFileTitle != nullptr, r->lpstrInitialDir != nullptr, r->lpstrTitle != nullptr,
                        r->Flags, r->lpstrDefExt != nullptr, r->lpfnHook != nullptr};
    // Parts come in pairs of description and pattern, so the even positions are the descriptions.
    for (size_t i = 0; i < seen.filter.size(); i += 2)
        seen.filterDescriptions.push_back(seen.filter[i]);
    S().dialogs.push_back(seen);
    if (S().answers.empty())
        return FALSE;
    FileAnswer a = S().answers.front();
    // The answer is used up even when the dialog then fails, so the next dialog gets the next
    // answer.
    S().answers.pop_front();
    // The real dialog fails when the chosen path does not fit its buffer.
    if (!a.confirm || r->lpstrFile == nullptr || a.path.size() >= r->nMaxFile)
        return FALSE;
    // The extra byte is the terminator. The check above leaves room for it: with a buffer of 260,
    // a path of 259 characters fits and one of 260 is refused.
    memcpy(r->lpstrFile, a.path.c_str(), a.path.size() + 1);
    return TRUE;
}

const Win32Desktop Scripted = {ScriptedMessageBox, ScriptedFileDialog};

}  // namespace

void DesktopReset()
{
    SetWin32Desktop(&Scripted);
    S().boxes.clear();
    S().dialogs.clear();
    S().answers.clear();
    S().observer = nullptr;
}

const std::vector<BoxSeen>& BoxesSeen() { return S().boxes; }
const std::vector<FileDialogSeen>& FileDialogsSeen() { return S().dialogs; }
void AnswerFileDialog(const std::string& path) { S().answers.push_back(FileAnswer{true, path}); }
void CancelFileDialog() { S().answers.push_back(FileAnswer{false, {}}); }
void OnMessageBox(std::function<void(const BoxSeen&)> observer) { S().observer = std::move(observer); }

}  // namespace devhost
