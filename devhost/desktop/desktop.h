// The scripted desktop: every message box is recorded and answered OK; file
// dialogs are answered from a script. Off Windows it sits behind win32/; on
// Windows a WH_CBT hook reads and answers the real windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/platform.h"

namespace devhost {

struct BoxSeen {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// What a file dialog was shown.
struct FileDialogSeen {
    int save;                    // 1 for the save dialog
    DWORD structSize;
    HWND owner;
    HINSTANCE instance;
    std::vector<std::string> filter;   // description, pattern, description, ...
    std::vector<std::string> filterDescriptions;   // the descriptions alone, as the list shows them
    bool customFilter;
    DWORD filterIndex;
    std::string proposed;        // the file-name buffer as the dialog opened
    DWORD maxFile;
    bool fileTitle;
    bool initialDir;
    bool title;
    DWORD flags;
    bool defaultExtension;
    bool hook;
};

struct FileAnswer {
    bool confirm;                // false: cancel
    std::string path;
};

// Clears the record and the script; installs the desktop if needed.
void DesktopReset();
const std::vector<BoxSeen>& BoxesSeen();
const std::vector<FileDialogSeen>& FileDialogsSeen();
// The next file dialog is answered with path (confirm) or cancelled.
void AnswerFileDialog(const std::string& path);
void CancelFileDialog();
// Called at each message box while it is shown.
void OnMessageBox(std::function<void(const BoxSeen&)> observer);

// The Windows desktop's watchdog: a window it answered that is still open
// stuckMs later is reported as a box captioned WatchdogCaption and sent
// Cancel; graceMs after that its dialog is ended, and graceMs later still the
// program aborts. DesktopReset puts back the defaults. Natively every dialog
// returns at once and there is no watchdog.
struct WatchdogTimes {
    UINT stuckMs;
    UINT graceMs;
};
constexpr WatchdogTimes DefaultWatchdogTimes = {20000, 5000};
constexpr char WatchdogCaption[] = "devhost watchdog";
void SetWatchdogTimes(WatchdogTimes times);

}  // namespace devhost
