// The stand-in messenger's options dialog: raises "Opt/Initialise", opens
// every page added during it from the page record (template, instance and
// dialog procedure), lets a test or the command line use the page as a user
// would, sends PSN_APPLY when Apply is pressed, and records every PSM_CHANGED
// a page sends to it. Off Windows the pages live in win32/'s dialog model;
// on Windows they are real dialogs, children of a real window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/records.h"

namespace devhost {

// A message a page sent to the options dialog.
struct PageMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class OptionsDialog {
public:
    OptionsDialog();
    ~OptionsDialog();
    OptionsDialog(const OptionsDialog&) = delete;
    OptionsDialog& operator=(const OptionsDialog&) = delete;

    // Raises "Opt/Initialise" and opens each page added with the event's
    // wParam. False when no page was added, a page came back with another
    // wParam, or a page could not be created; Problem() says which.
    bool Open();
    // Closes the pages and the dialog without applying.
    void Close();
    bool IsOpen() const { return window_ != nullptr; }
    const std::string& Problem() const { return problem_; }

    // The wParam this dialog raised "Opt/Initialise" with.
    WPARAM InitialiseParam() const;
    HWND Window() const { return window_; }
    size_t PageCount() const { return pages_.size(); }
    HWND Page(size_t index = 0) const { return index < pages_.size() ? pages_[index] : nullptr; }

    // What the user does on the first page. Each is false when the page has no
    // such control or the control does not take the action.
    bool Type(int control, const std::string& text);     // focus into the field, its text replaced
    bool Click(int control);                             // a button or check box
    bool Focus(int control);                             // keyboard focus onto the control
    // Apply: PSN_APPLY to every page.
    void Apply();

    // What the first page shows.
    std::string Text(int control) const;
    bool Checked(int control) const;

    // The PSM_CHANGED messages received so far, and every property-sheet
    // message (WM_USER and up) the pages sent to the dialog, in order.
    int ChangedCount() const;
    std::vector<PageMessage> Received() const;

private:
    std::unique_ptr<std::vector<PageMessage>> received_;   // filled by the platform's window
    HWND window_ = nullptr;
    std::vector<HWND> pages_;
    std::string problem_;
};

// What each platform provides to the options dialog (options_dialog_native.cpp,
// options_dialog_windows.cpp).
namespace options_platform {
HWND CreateFrame(std::vector<PageMessage>* received);
void DestroyFrame(HWND frame);
// The page as the host creates it, from the record's template, instance and
// procedure, shown; null when it cannot be created.
HWND CreatePage(HWND frame, const OPTIONSDIALOGPAGE& page);
void DestroyPage(HWND page);
bool Type(HWND page, int control, const std::string& text);
bool Click(HWND page, int control);
bool Focus(HWND page, int control);
// Brings received up to date with what the frame got.
void Collect(HWND frame, std::vector<PageMessage>* received);
}  // namespace options_platform

}  // namespace devhost
