// The scripted desktop's record and answers, as tests read and set them.
#include "devhost/desktop/desktop_script.h"

namespace devhost {

// Built at the first call, so it is ready whichever caller comes first, and shared by all of them.
DesktopScript& Script()
{
    static DesktopScript script;
    return script;
}

void ClearScript()
{
    Script().boxes.clear();
    Script().dialogs.clear();
    Script().answers.clear();
    // Dropped too, or an observer set earlier would still be called at later boxes.
    Script().observer = nullptr;
}

const std::vector<BoxSeen>& BoxesSeen() { return Script().boxes; }
const std::vector<FileDialogSeen>& FileDialogsSeen() { return Script().dialogs; }
void AnswerFileDialog(const std::string& path) { Script().answers.push_back(FileAnswer{true, path}); }
// A cancel queues behind earlier answers and uses up one dialog.
void CancelFileDialog() { Script().answers.push_back(FileAnswer{false, {}}); }
void OnMessageBox(std::function<void(const BoxSeen&)> observer) { Script().observer = std::move(observer); }

}  // namespace devhost
