// The scripted desktop behind win32/'s message boxes and file dialogs.
#include <cstring>
#include <deque>

#include "devhost/desktop/desktop_script.h"
#include "win32/desktop.h"

namespace devhost {

namespace {

int ScriptedMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    BoxSeen box{owner, text ? text : "", caption ? caption : "", type};
    // Recorded before the observer runs, so the observer already finds this box in BoxesSeen.
    Script().boxes.push_back(box);
    if (Script().observer)
        Script().observer(box);
    return IDOK;
}

std::vector<std::string> SplitFilter(const char* list)
{
    std::vector<std::string> parts;
    if (list == nullptr)
        return parts;
    // The list is a run of terminated strings closed by an empty one: "Text\0*.txt\0\0" gives the
    // two parts "Text" and "*.txt".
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
    // Descriptions sit at the even positions, each followed by its pattern.
    for (size_t i = 0; i < seen.filter.size(); i += 2)
        seen.filterDescriptions.push_back(seen.filter[i]);
    // Recorded before any answer is sought, so a cancelled dialog is seen too. An empty queue
    // counts as a cancel.
    Script().dialogs.push_back(seen);
    if (Script().answers.empty())
        return FALSE;
    FileAnswer a = Script().answers.front();
    // Taken off before the checks below, so an answer that fails them is used up as well.
    Script().answers.pop_front();
    // The real dialog fails when the chosen path does not fit its buffer.
    if (!a.confirm || r->lpstrFile == nullptr || a.path.size() >= r->nMaxFile)
        return FALSE;
    memcpy(r->lpstrFile, a.path.c_str(), a.path.size() + 1);
    return TRUE;
}

const Win32Desktop Scripted = {ScriptedMessageBox, ScriptedFileDialog};

}  // namespace

void DesktopReset()
{
    SetWin32Desktop(&Scripted);
    ClearScript();
}

}  // namespace devhost
