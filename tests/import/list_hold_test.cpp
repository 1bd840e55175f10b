// The contact list held for a big import: while it runs, the list hides its
// offline contacts, unless it already does; a small file leaves it alone.
#include "import/list_hold.h"

#include <string>
#include <vector>

#include "host/names.h"
#include "import/import.h"
#include "tests/support/fixture.h"

namespace {

std::vector<WPARAM> HideOfflineCalls;
// What the database held of the user's contacts when the list was told to
// show its offline contacts again.
size_t ContactsWhenShown = 0;
size_t ContactsWhenHidden = 0;
// The plug-in's note that the list is held, when the list was told to hide
// its offline contacts.
std::string NoteWhenHidden;

// The plug-in's note that the list is held, "(missing)" when there is none.
std::string HeldNote()
{
    auto note = devhost::Host::Get().Find(nullptr, ModuleName, ListHeldSetting);
    return note ? std::to_string(note->number) : "(missing)";
}

INT_PTR SetHideOffline(WPARAM w, LPARAM)
{
    HideOfflineCalls.push_back(w);
    (w == 0 ? ContactsWhenShown : ContactsWhenHidden) = devhost::Host::Get().Contacts().size();
    if (w == 1) {
        NoteWhenHidden = HeldNote();
    }
    // As the contact list keeps it.
    devhost::Host::Get().SetByte(nullptr, "CList", "HideOffline", static_cast<BYTE>(w));
    return 0;
}

// A CLB file of count lines, each at least 20 bytes long.
std::string Lines(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += "Group " + std::to_string(i % 7) + ";" + std::to_string(100000 + i) + ";Nick " + std::to_string(i) + ";\r\n";
    return bytes;
}

class ListHoldTest : public HostTest {};

TEST_F(ListHoldTest, ABigImportHidesOfflineContactsWhileItRunsAndShowsThemAfter)
{
    // Lines of at least 20 bytes: a file past the size that is held.
    const int big = static_cast<int>(ListHoldFileSize / 20);
    struct {
        const char* name;
        int lines;
        int hiding;                  // "CList"/"HideOffline" before; -1: not set
        bool service;                // the contact list offers the service
        std::vector<WPARAM> calls;
    } rows[] = {
        {"big, the list shows offline contacts", big, 0, true, {1, 0}},
        {"big, the setting not set", big, -1, true, {1, 0}},
        {"big, the list hides them already", big, 1, true, {}},
        {"small", 20, 0, true, {}},
        {"big, a contact list without the service", big, 0, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        HideOfflineCalls.clear();
        ContactsWhenShown = ContactsWhenHidden = 99;
        if (row.service)
            host().CreateService(SvcSetHideOffline, SetHideOffline);
        if (row.hiding >= 0)
            host().SetByte(nullptr, "CList", "HideOffline", static_cast<BYTE>(row.hiding));
        devhost::AnswerFileDialog(WriteTemp("in.clb", Lines(row.lines)));
        ImportContacts(0);
        EXPECT_EQ(host().Contacts().size(), static_cast<size_t>(row.lines));
        EXPECT_EQ(HideOfflineCalls, row.calls);
        if (!row.calls.empty()) {
            EXPECT_EQ(ContactsWhenHidden, 0u) << "hidden before the first contact";
            EXPECT_EQ(ContactsWhenShown, static_cast<size_t>(row.lines)) << "shown again after the last contact";
            EXPECT_EQ(NoteWhenHidden, "1") << "noted before the list hides them";
            EXPECT_EQ(HeldNote(), "0") << "the note taken back at the end";
        }
        // The list's rebuild is held from before the first contact to after the last.
        EXPECT_EQ(host().rebuildOrder, (std::vector<std::string>{"begin", "end"}));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].substr(0, 5), "Done|");
    }
}

// A start after a messenger that ended in the middle of a big import shows
// the offline contacts again; any other start leaves the list as it is.
TEST_F(ListHoldTest, AStartAfterAnImportCutShortShowsOfflineContactsAgain)
{
    struct {
        const char* name;
        int note;                    // the plug-in's note; -1: not set
        bool service;
        std::vector<WPARAM> calls;
        const char* noteAfter;
    } rows[] = {
        {"an import cut short", 1, true, {0}, "0"},
        {"an import that came to its end", 0, true, {}, "0"},
        {"no big import ever", -1, true, {}, "(missing)"},
        {"a contact list without the service", 1, false, {}, "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartAgain();
        HideOfflineCalls.clear();
        if (row.service)
            host().CreateService(SvcSetHideOffline, SetHideOffline);
        host().SetByte(nullptr, "CList", "HideOffline", 1);
        if (row.note >= 0)
            host().SetByte(nullptr, ModuleName, ListHeldSetting, static_cast<BYTE>(row.note));
        ShowListLeftHeld();
        EXPECT_EQ(HideOfflineCalls, row.calls);
        EXPECT_EQ(HeldNote(), row.noteAfter);
    }
}

}  // namespace
