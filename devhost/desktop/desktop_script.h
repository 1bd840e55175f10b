// What the scripted desktop records and answers from, kept alike on both
// platforms; each platform's desktop feeds it from its own boxes and dialogs.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "devhost/desktop/desktop.h"

namespace devhost {

struct DesktopScript {
    std::vector<BoxSeen> boxes;
    std::vector<FileDialogSeen> dialogs;
    std::deque<FileAnswer> answers;
    std::function<void(const BoxSeen&)> observer;
};

DesktopScript& Script();
// Forgets every record and answer.
void ClearScript();

}  // namespace devhost
