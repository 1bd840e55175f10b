// The stand-in options dialog: the part both platforms share.
#include "devhost/desktop/options_dialog.h"

#include "devhost/core/host.h"
#include "host/names.h"

namespace devhost {

// Runs one options session. Open raises the initialise event, takes the page records that handlers
// append to the host's list, and turns them into windows under one frame. Type, Click, Focus, Text
// and Checked then work on the first page, while Apply goes to every page. The log of page
// messages is held by pointer, so one fixed address serves both as the platform's target and as
// the event's wParam.
OptionsDialog::OptionsDialog() : received_(new std::vector<PageMessage>) {}

OptionsDialog::~OptionsDialog()
{
    Close();
}

WPARAM OptionsDialog::InitialiseParam() const
{
    // Like the host, a value of its own that only it can make sense of.
    return reinterpret_cast<WPARAM>(received_.get());
}

bool OptionsDialog::Open()
{
    // Opening again ends the earlier session first, so its windows are not left behind when
    // window_ and pages_ are refilled.
    Close();
    problem_.clear();
    received_->clear();
    window_ = options_platform::CreateFrame(received_.get());
    if (window_ == nullptr) {
        problem_ = "the options dialog could not be created";
        return false;
    }
    Host& host = Host::Get();
    // The host's list keeps pages from earlier events, so only entries from this index on belong
    // to this one: with 2 recorded before and 1 added, the loop starts at 2.
    size_t before = host.pages.size();
    host.NotifyEvent(EvtOptionsInitialise, InitialiseParam(), 0);
    if (host.pages.size() == before)
        problem_ = "no page was added";
    for (size_t i = before; i < host.pages.size() && problem_.empty(); ++i) {
        const PageSeen& seen = host.pages[i];
        if (seen.wParam != InitialiseParam()) {
            problem_ = "a page was added with another wParam than the event's";
            break;
        }
        // The host keeps the record's address and reads it now, after
        // "Opt/AddPage" has returned.
        const OPTIONSDIALOGPAGE* record = seen.address;
        if (record == nullptr || record->size != static_cast<int>(sizeof(OPTIONSDIALOGPAGE))) {
            problem_ = "a page record of the wrong size";
            break;
        }
        HWND page = options_platform::CreatePage(window_, *record);
        if (page == nullptr) {
            problem_ = "a page could not be created from its template";
            break;
        }
        pages_.push_back(page);
    }
    // One bad page undoes the whole opening, pages already created included. Close leaves problem_
    // alone, so the reason can still be read.
    if (!problem_.empty()) {
        Close();
        return false;
    }
    return true;
}

void OptionsDialog::Close()
{
    // Pages go before the frame: destroying a parent window also destroys its children, which
    // would leave stale handles here.
    for (HWND page : pages_)
        options_platform::DestroyPage(page);
    pages_.clear();
    if (window_ != nullptr)
        options_platform::DestroyFrame(window_);
    window_ = nullptr;
}

bool OptionsDialog::Type(int control, const std::string& text)
{
    return !pages_.empty() && options_platform::Type(pages_[0], control, text);
}

bool OptionsDialog::Click(int control)
{
    return !pages_.empty() && options_platform::Click(pages_[0], control);
}

bool OptionsDialog::Focus(int control)
{
    return !pages_.empty() && options_platform::Focus(pages_[0], control);
}

void OptionsDialog::Apply()
{
    for (HWND page : pages_) {
        NMHDR header = {};
        header.hwndFrom = window_;
        header.idFrom = 0;
        header.code = static_cast<UINT>(PSN_APPLY);
        // SendMessageA returns after the page has handled the message, so a header on the stack
        // lives long enough.
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    }
}

std::string OptionsDialog::Text(int control) const
{
    if (pages_.empty())
        return std::string();
    std::vector<char> text(65536);
    // The count leaves out the terminator and is 0 for a missing control, which gives an empty
    // text.
    UINT n = GetDlgItemTextA(pages_[0], control, text.data(), static_cast<int>(text.size()));
    return std::string(text.data(), n);
}

bool OptionsDialog::Checked(int control) const
{
    return !pages_.empty() && IsDlgButtonChecked(pages_[0], control) == BST_CHECKED;
}

std::vector<PageMessage> OptionsDialog::Received() const
{
    // After Close there is no frame to ask, so the list stays as it was last filled.
    if (window_ != nullptr)
        options_platform::Collect(window_, received_.get());
    return *received_;
}

int OptionsDialog::ChangedCount() const
{
    int n = 0;
    for (const PageMessage& m : Received())
        if (m.message == PSM_CHANGED)
            ++n;
    return n;
}

}  // namespace devhost
