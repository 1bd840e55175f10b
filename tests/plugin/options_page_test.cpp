// The options page as the host drives it: the page record, opening, the
// commands, apply, Browse, and the two action buttons.
#include "plugin/options.h"

#include <cstring>
#include <functional>

#include "devhost/core/plugin_loader.h"
#include "devhost/desktop/options_dialog.h"
#include "host/names.h"
#include "host/sizes.h"
#include "plugin/module.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "plugin/controls.h"

using testing_support::FileExists;
using testing_support::PlatformPath;
using testing_support::ReadFileBytes;

namespace {

// The check boxes of the settings table's switches, in its order.
std::vector<int> SwitchBoxes()
{
    // OptionSettings and OptionControls run in parallel: the same row number names a setting in
    // one and its control in the other. Reordering only one of them would pair switches with the
    // wrong boxes.
    std::vector<int> ids;
    for (int row = 0; row < OptionCount; ++row)
        if (OptionSettings[row].kind == OptionSwitch)
            ids.push_back(OptionControls[row]);
    return ids;
}

// The settings writes in the order the host saw them.
class WriteLog : public devhost::Persistence {
public:
    void ContactAdded(DWORD) override {}
    void SettingWritten(DWORD id, const char* module, const char* setting, const devhost::Value& value) override
    {
        // Id 0 marks settings that belong to no contact. Writes to contacts or to other modules
        // are dropped, so a log compares directly with a list of the page's own settings.
        if (id == 0 && strcmp(module, ModuleName) == 0)
            writes.push_back(Describe(setting, value));
    }
    void SafetyMode(int) override {}
    static std::string Describe(const std::string& setting, const devhost::Value& v)
    {
        // Keeps the stored type next to the value, so a wrong type fails as well as a wrong value:
        // "ClbPath=text:in.clb" for a text, "ExportMenu=1:1" for a byte and "FileCodePage=4:1251"
        // for a double word.
        if (v.type == DbvtText)
            return setting + "=text:" + v.text;
        return setting + "=" + std::to_string(v.type) + ":" + std::to_string(v.number);
    }
    std::vector<std::string> writes;
};

// Opens the page with only its own event handler hooked and without running Load, so settings and
// calls seen here come from the page or from the test itself.
class OptionsPageTest : public HostTest {
public:
    void SetUp() override
    {
        // The base goes first, because the hook at the end is made on the host it sets up.
        HostTest::SetUp();
        savedInstance_ = ModuleInstance;
        // The page record carries ModuleInstance as the module that holds the dialog template. It
        // has to name the module the plug-in is linked into before a page opens, or the template
        // would not be found.
        ModuleInstance = devhost::LinkedPluginInstance();
        host().Hook(EvtOptionsInitialise, OnOptionsInitialise);
    }
    void TearDown() override
    {
        // The dialog closes while the host and ModuleInstance are still as the page saw them; only
        // then is the instance put back and the base torn down.
        dialog.Close();
        host().SetPersistence(nullptr);
        ModuleInstance = savedInstance_;
        HostTest::TearDown();
    }

    // Kept as a void method because ASSERT_TRUE can only be used where nothing is returned.
    // Problem() adds the reason to the failure message.
    void OpenPage() { ASSERT_TRUE(dialog.Open()) << dialog.Problem(); }
    HWND Page() const { return dialog.Page(); }

    std::string Stored(const char* setting)
    {
        // A setting that was never written reads "(missing)", which differs from one stored as
        // empty text, such as "ClbPath=text:". Many tests below depend on that difference.
        auto v = host().Find(nullptr, ModuleName, setting);
        return !v ? "(missing)" : WriteLog::Describe(setting, *v);
    }
    void StoreSwitches(BYTE value)
    {
        // Goes by the kind in the table, so the paths are left alone and a switch added to the
        // table is covered without a change here.
        for (const OptionSetting& o : OptionSettings)
            if (o.kind == OptionSwitch)
                host().SetByte(nullptr, ModuleName, o.name, value);
    }
    // The page's check boxes by the settings they show, as "StartupImport=1
    // StartupExport=0 ..." in reading order.
    std::string Boxes()
    {
        std::string all;
        for (int id : SwitchBoxes()) {
            // Finds the setting's name by the row its box stands in; an id without a row would
            // show as "?" in the result.
            const char* name = "?";
            for (int i = 0; i < OptionCount; ++i)
                if (OptionControls[i] == id)
                    name = OptionSettings[i].name;
            // The space goes before each entry but the first, so the text compares directly with
            // the literals in the tests.
            all += (all.empty() ? "" : " ") + std::string(name) + "=" + (dialog.Checked(id) ? "1" : "0");
        }
        return all;
    }
    HANDLE Icq(DWORD uin, const std::string& nick)
    {
        // Gives the contact a number, a protocol and a nickname but no group; the export test
        // therefore expects its line under "General".
        HANDLE c = host().AddContact();
        host().SetDword(c, "ICQ", "UIN", uin);
        host().SetText(c, "Protocol", "p", "ICQ");
        host().SetText(c, "CList", "MyHandle", nick);
        return c;
    }
    bool HasUin(DWORD uin)
    {
        for (HANDLE c : host().Contacts()) {
            auto v = host().Find(c, "ICQ", "UIN");
            // Contacts without an ICQ number have no value to read, so its presence is checked
            // first.
            if (v.has_value() && v->number == uin)
                return true;
        }
        return false;
    }

    devhost::OptionsDialog dialog;

private:
    HINSTANCE savedInstance_ = nullptr;
};

// What apply writes when nothing was stored or edited: both paths as empty texts and each switch
// at its default, with only ExportMenu and FormatGSICQ at 1. The order counts, because it is
// compared with the log as it stands. FileCodePage is absent since it is written only when
// changed.
const std::vector<std::string> NothingStoredApplied = {
    "ClbPath=text:",     "ExportPath=text:", "StartupImport=1:0", "StartupExport=1:0", "ImportMenu=1:0",
    "ExportMenu=1:1",    "IcqStyleBr=1:0",   "FormatGSICQ=1:1",   "IncHiddenContacts=1:0",
};

TEST_F(OptionsPageTest, PageRecordFieldByField)
{
    // The group name is looked up in the translations, the title is not; the second entry is there
    // to be noticed if the title were looked up after all.
    host().translations["Plugins"] = "Erweiterungen";
    host().translations["Quorbel"] = "not used";
    EXPECT_EQ(OnOptionsInitialise(0x5150, 0x777), 0);
    ASSERT_EQ(host().pages.size(), 1u);
    const devhost::PageSeen& seen = host().pages[0];
    EXPECT_EQ(seen.wParam, 0x5150u) << "the event's wParam goes back to Opt/AddPage";
    const OPTIONSDIALOGPAGE& r = seen.record;
    EXPECT_EQ(r.size, static_cast<int>(sizeof(OPTIONSDIALOGPAGE)));
    EXPECT_EQ(r.position, 100000000);
    EXPECT_EQ(seen.title, "Quorbel") << "the title is not translated";
    EXPECT_EQ(r.dialogProc, &OptionsDlgProc);
    EXPECT_EQ(r.templateName, MAKEINTRESOURCEA(999));
    EXPECT_EQ(r.instance, ModuleInstance);
    EXPECT_EQ(r.icon, nullptr);
    // Compares addresses: the record must point at the text the host returned, not at a copy with
    // the same letters.
    EXPECT_EQ(r.group, host().translations["Plugins"].c_str()) << "the host's own translation text";
    EXPECT_EQ(r.groupPosition, 100000000);
    EXPECT_EQ(r.groupIcon, nullptr);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.bottomSimpleControlId, 0);
    EXPECT_EQ(r.rightSimpleControlId, 0);
    EXPECT_EQ(r.expertOnlyControls, nullptr);
    EXPECT_EQ(r.expertOnlyControlCount, 0);
}

TEST_F(OptionsPageTest, RecordOutlivesTheCallAndIsClearedAtEachEvent)
{
    // Goes through the hook made in SetUp, so the record is reached the way the host reaches it.
    host().NotifyEvent(EvtOptionsInitialise, 1, 0);
    ASSERT_EQ(host().pages.size(), 1u);
    // Whatever happened to the record since, the next event starts it from zero.
    OPTIONSDIALOGPAGE* record = const_cast<OPTIONSDIALOGPAGE*>(host().pages[0].address);
    // Puts junk into each field that the handler leaves at zero, and into the title, so that a
    // value kept from the previous event shows up in the comparison below.
    record->icon = reinterpret_cast<HICON>(0x11);
    record->groupIcon = reinterpret_cast<HICON>(0x22);
    record->flags = 0x33;
    record->bottomSimpleControlId = 0x44;
    record->rightSimpleControlId = 0x55;
    record->expertOnlyControls = reinterpret_cast<UINT*>(0x66);
    record->expertOnlyControlCount = 0x77;
    record->title = "changed";

    host().NotifyEvent(EvtOptionsInitialise, 2, 0);
    ASSERT_EQ(host().pages.size(), 2u);
    EXPECT_EQ(host().pages[1].address, host().pages[0].address) << "one record with static storage";
    OPTIONSDIALOGPAGE expected;
    // memset rather than an initializer, because memcmp below also compares any padding between
    // the fields.
    memset(&expected, 0, sizeof expected);
    expected.size = sizeof expected;
    expected.position = 100000000;
    expected.dialogProc = OptionsDlgProc;
    expected.templateName = MAKEINTRESOURCEA(999);
    expected.instance = ModuleInstance;
    // The test cannot know where the group text lies, so the pointer is taken over from the record
    // itself. The title is handled the same way, after its characters have been checked.
    expected.group = host().pages[1].address->group;
    expected.groupPosition = 100000000;
    OPTIONSDIALOGPAGE now = *host().pages[1].address;
    EXPECT_STREQ(now.title, "Quorbel");
    expected.title = now.title;
    EXPECT_EQ(memcmp(&now, &expected, sizeof now), 0) << "every field not set is zero again";
    EXPECT_EQ(host().pages[1].wParam, 2u);
}

TEST_F(OptionsPageTest, FirstOpeningWithNothingStored)
{
    OpenPage();
    EXPECT_EQ(dialog.PageCount(), 1u);
    EXPECT_EQ(dialog.Text(IDC_CLBPATH), "");
    EXPECT_EQ(dialog.Text(IDC_EXPORTPATH), "");
    EXPECT_EQ(Boxes(), "StartupImport=0 StartupExport=0 ImportMenu=0 "
        "ExportMenu=1 IcqStyleBr=0 FormatGSICQ=1 IncHiddenContacts=0")
        << "only the export menu item and the mChat format are checked";
    // Putting text into an edit control sends a command, and the page answers each command by
    // reporting a change. A count of zero therefore shows that the empty paths were not set at
    // all.
    EXPECT_EQ(dialog.ChangedCount(), 0) << "nothing was put into a field";
    // One opening asks for one translation, and the window handed over is the page itself.
    ASSERT_EQ(host().dialogTranslations.size(), 1u);
    const LANGPACKTRANSLATEDIALOG& t = host().dialogTranslations[0];
    EXPECT_EQ(t.size, static_cast<int>(sizeof(LANGPACKTRANSLATEDIALOG)));
    EXPECT_EQ(t.flags, 0u);
    EXPECT_EQ(t.dialog, Page());
    EXPECT_EQ(t.ignoreControls, nullptr);
    EXPECT_EQ(Stored("ClbPath"), "(missing)") << "opening writes nothing";
    EXPECT_EQ(Stored("ExportMenu"), "(missing)");
}

// The page is translated before any field is filled.
struct AtTranslation {
    // Static because the host calls the service as a plain function, which leaves no object to
    // keep the results in.
    static std::string clbPath;
    static UINT startupImport;
    static INT_PTR Service(WPARAM, LPARAM l)
    {
        HWND dialog = reinterpret_cast<const LANGPACKTRANSLATEDIALOG*>(l)->dialog;
        char text[64] = "unread";
        GetDlgItemTextA(dialog, IDC_CLBPATH, text, sizeof text);
        clbPath = text;
        startupImport = IsDlgButtonChecked(dialog, IDC_STARTUPIMPORT);
        return 0;
    }
};
std::string AtTranslation::clbPath;
UINT AtTranslation::startupImport;

TEST_F(OptionsPageTest, TranslatedBeforeTheFieldsAreFilled)
{
    host().SetText(nullptr, ModuleName, ClbPathSetting, "stored.clb");
    // The stored path and the switched-on boxes differ from a fresh page, so fields filled too
    // early would be visible to the translation service.
    StoreSwitches(1);
    host().CreateService(SvcTranslateDialog, AtTranslation::Service);
    // Would still stand here after opening if the service had never been called, and so tells that
    // case apart from an empty field.
    AtTranslation::clbPath = "not called";
    OpenPage();
    // At the moment of translation the path is empty and the box clear; the two checks that follow
    // find both filled once the page is open.
    EXPECT_EQ(AtTranslation::clbPath, "");
    EXPECT_EQ(AtTranslation::startupImport, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(dialog.Text(IDC_CLBPATH), "stored.clb");
    EXPECT_TRUE(dialog.Checked(IDC_STARTUPIMPORT));
}

TEST_F(OptionsPageTest, OpeningShowsTheStoredSettings)
{
    // Each row starts from an empty host, so settings it does not mention show their defaults.
    // That is why the rows about paths still expect ExportMenu and FormatGSICQ to be checked.
    struct {
        const char* name;
        std::function<void(OptionsPageTest*)> store;
        const char* clbPath;
        const char* exportPath;
        const char* boxes;
    } rows[] = {
        {"all on", [](OptionsPageTest* t) { t->StoreSwitches(1); },
         "", "", "StartupImport=1 StartupExport=1 ImportMenu=1 "
             "ExportMenu=1 IcqStyleBr=1 FormatGSICQ=1 IncHiddenContacts=1"},
        {"all off", [](OptionsPageTest* t) { t->StoreSwitches(0); },
         "", "", "StartupImport=0 StartupExport=0 ImportMenu=0 "
             "ExportMenu=0 IcqStyleBr=0 FormatGSICQ=0 IncHiddenContacts=0"},
        {"any nonzero byte is on", [](OptionsPageTest* t) { t->StoreSwitches(2); },
         "", "", "StartupImport=1 StartupExport=1 ImportMenu=1 "
             "ExportMenu=1 IcqStyleBr=1 FormatGSICQ=1 IncHiddenContacts=1"},
        {"255 is on", [](OptionsPageTest* t) { t->StoreSwitches(255); },
         "", "", "StartupImport=1 StartupExport=1 ImportMenu=1 "
             "ExportMenu=1 IcqStyleBr=1 FormatGSICQ=1 IncHiddenContacts=1"},
        {"one at a time", [](OptionsPageTest* t) {
             // Turns on a switch that is off by default and turns off one that is on, so the
             // result differs from the defaults in both directions.
             t->host().SetByte(nullptr, ModuleName, IcqStyleBrSetting, 1);
             t->host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
         }, "", "", "StartupImport=0 StartupExport=0 ImportMenu=0 "
             "ExportMenu=1 IcqStyleBr=1 FormatGSICQ=0 IncHiddenContacts=0"},
        {"both paths", [](OptionsPageTest* t) {
             t->host().SetText(nullptr, ModuleName, ClbPathSetting, "C:\\in\\list.clb");
             t->host().SetText(nullptr, ModuleName, ExportPathSetting, "D:\\out\\contacts.cdb");
         }, "C:\\in\\list.clb", "D:\\out\\contacts.cdb", "StartupImport=0 StartupExport=0 ImportMenu=0 "
             "ExportMenu=1 IcqStyleBr=0 FormatGSICQ=1 IncHiddenContacts=0"},
        {"a path stored as a number counts as missing", [](OptionsPageTest* t) {
             // Only a setting of text type is shown. Neither the number 1234 nor the byte 65,
             // which is the letter A as a character, may appear in a field.
             t->host().SetDword(nullptr, ModuleName, ClbPathSetting, 1234);
             t->host().SetByte(nullptr, ModuleName, ExportPathSetting, 65);
         }, "", "", "StartupImport=0 StartupExport=0 ImportMenu=0 "
             "ExportMenu=1 IcqStyleBr=0 FormatGSICQ=1 IncHiddenContacts=0"},
        {"the last remembered paths are not shown", [](OptionsPageTest* t) {
             // These two belong to the file chooser, which offers them as its starting point; the
             // page's fields read ClbPath and ExportPath only.
             t->host().SetText(nullptr, ModuleName, LastOpenPathSetting, "x.clb");
             t->host().SetText(nullptr, ModuleName, LastSavePathSetting, "y.cdb");
         }, "", "", "StartupImport=0 StartupExport=0 ImportMenu=0 "
             "ExportMenu=1 IcqStyleBr=0 FormatGSICQ=1 IncHiddenContacts=0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The old page closes before its host is reset, and the event handler is hooked on the new
        // host before the next page opens. This order repeats in each table test that starts over.
        dialog.Close();
        ResetHost();
        host().Hook(EvtOptionsInitialise, OnOptionsInitialise);
        row.store(this);
        OpenPage();
        EXPECT_EQ(dialog.Text(IDC_CLBPATH), row.clbPath);
        EXPECT_EQ(dialog.Text(IDC_EXPORTPATH), row.exportPath);
        EXPECT_EQ(Boxes(), row.boxes);
        EXPECT_EQ(host().OutstandingTexts(), 0) << "every text read is released";
    }
}

TEST_F(OptionsPageTest, AStoredPathReportsThePageChangedAsItOpens)
{
    // Only the two settings shown in a path field count here: filling a field sets off its
    // command, while LastOpenPath fills none and leaves the page unchanged.
    struct {
        const char* setting;       // null: nothing stored
        bool changed;
    } rows[] = {{nullptr, false}, {"ClbPath", true}, {"ExportPath", true}, {"LastOpenPath", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting ? row.setting : "nothing");
        dialog.Close();
        ResetHost();
        host().Hook(EvtOptionsInitialise, OnOptionsInitialise);
        if (row.setting)
            host().SetText(nullptr, ModuleName, row.setting, "a.clb");
        OpenPage();
        // Only whether a change was reported is checked; the number of notices per field filled is
        // left open.
        EXPECT_EQ(dialog.ChangedCount() > 0, row.changed);
        for (const devhost::PageMessage& m : dialog.Received()) {
            EXPECT_EQ(m.message, static_cast<UINT>(PSM_CHANGED));
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_EQ(m.lParam, 0);
        }
    }
}

TEST_F(OptionsPageTest, EveryCommandMarksThePageChanged)
{
    // The rows run in this order on one open page and build on each other: focus can only leave a
    // path field because the row before moved it there, and the final checks count on each box
    // having been clicked once.
    struct {
        const char* name;
        std::function<bool(devhost::OptionsDialog&)> act;
    } rows[] = {
        {"typing in the import path", [](devhost::OptionsDialog& d) { return d.Type(IDC_CLBPATH, "typed.clb"); }},
        {"typing in the export path", [](devhost::OptionsDialog& d) { return d.Type(IDC_EXPORTPATH, "typed.cdb"); }},
        {"focus into the import path", [](devhost::OptionsDialog& d) { return d.Focus(IDC_CLBPATH); }},
        {"focus out of the import path", [](devhost::OptionsDialog& d) { return d.Focus(IDC_STARTUPIMPORT); }},
        {"focus into the export path", [](devhost::OptionsDialog& d) { return d.Focus(IDC_EXPORTPATH); }},
        {"focus out of the export path", [](devhost::OptionsDialog& d) { return d.Focus(IDC_EXPORTPATH_BROWSE); }},
        {"start-up import", [](devhost::OptionsDialog& d) { return d.Click(IDC_STARTUPIMPORT); }},
        {"start-up export", [](devhost::OptionsDialog& d) { return d.Click(IDC_STARTUPEXPORT); }},
        {"import menu", [](devhost::OptionsDialog& d) { return d.Click(IDC_IMPORTMENU); }},
        {"export menu", [](devhost::OptionsDialog& d) { return d.Click(IDC_EXPORTMENU); }},
        {"line ends", [](devhost::OptionsDialog& d) { return d.Click(IDC_ICQSTYLEBR); }},
        {"format", [](devhost::OptionsDialog& d) { return d.Click(IDC_FORMATGSICQ); }},
        {"hidden contacts", [](devhost::OptionsDialog& d) { return d.Click(IDC_INCHIDDEN); }},
        {"import contacts, cancelled", [](devhost::OptionsDialog& d) { devhost::CancelFileDialog(); return d.Click(IDC_IMPORT_NOW); }},
        {"export contacts, cancelled", [](devhost::OptionsDialog& d) { devhost::CancelFileDialog(); return d.Click(IDC_EXPORT_NOW); }},
        {"import Browse, cancelled", [](devhost::OptionsDialog& d) { devhost::CancelFileDialog(); return d.Click(IDC_CLBPATH_BROWSE); }},
        {"export Browse, cancelled", [](devhost::OptionsDialog& d) { devhost::CancelFileDialog(); return d.Click(IDC_EXPORTPATH_BROWSE); }},
    };
    OpenPage();
    // Nothing is stored, so the page opens without a notice and the first row starts from zero.
    ASSERT_EQ(dialog.ChangedCount(), 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int before = dialog.ChangedCount();
        EXPECT_TRUE(row.act(dialog));
        // At least one more notice, not exactly one, because a single action such as typing can
        // send several commands.
        EXPECT_GT(dialog.ChangedCount(), before);
    }
    for (const devhost::PageMessage& m : dialog.Received()) {
        EXPECT_EQ(m.message, static_cast<UINT>(PSM_CHANGED));
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
    }
    EXPECT_EQ(devhost::FileDialogsSeen().size(), 4u) << "the two actions and the two Browse buttons";
    EXPECT_EQ(dialog.Text(IDC_CLBPATH), "typed.clb") << "a cancelled Browse leaves the field";
    EXPECT_EQ(dialog.Text(IDC_EXPORTPATH), "typed.cdb");
    // Each box is the opposite of its default, so the two that start checked, ExportMenu and
    // FormatGSICQ, are now the only clear ones.
    EXPECT_EQ(Boxes(), "StartupImport=1 StartupExport=1 ImportMenu=1 "
        "ExportMenu=0 IcqStyleBr=1 FormatGSICQ=0 IncHiddenContacts=1") << "each box toggled once";
    // This covers the remembered chooser paths as well: four cancelled dialogs must not leave one
    // behind.
    EXPECT_EQ(SettingsInModule(nullptr, ModuleName), 0) << "nothing is stored before apply";
}

TEST_F(OptionsPageTest, ProcedureResultsAndUnknownCommands)
{
    OpenPage();
    HWND page = Page();
    // From here on messages go straight to the procedure, one at a time, so the count must rise by
    // exactly one for each command.
    int changed = dialog.ChangedCount();
    // Any id and any notification code: a change to apply, and nothing else.
    EXPECT_EQ(OptionsDlgProc(page, WM_COMMAND, MAKEWPARAM(4242, 0), 0), 0);
    EXPECT_EQ(dialog.ChangedCount(), changed + 1);
    EXPECT_EQ(OptionsDlgProc(page, WM_COMMAND, MAKEWPARAM(IDC_STARTUPIMPORT_GROUP, 7), 0), 0);
    EXPECT_EQ(dialog.ChangedCount(), changed + 2);
    EXPECT_TRUE(devhost::FileDialogsSeen().empty());

    // The notification code of a command is not looked at.
    devhost::CancelFileDialog();
    // The low half of wParam is the control, the high half the notification code. The export
    // button's id still starts an export when paired with a code that normally comes from an edit
    // field.
    EXPECT_EQ(OptionsDlgProc(page, WM_COMMAND, MAKEWPARAM(IDC_EXPORT_NOW, EN_CHANGE), 0), 0);
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
    EXPECT_EQ(devhost::FileDialogsSeen()[0].save, 1);

    // Becoming active and being cancelled are notices too, but the page has nothing to do for
    // either and returns 0.
    NMHDR other = {};
    other.hwndFrom = dialog.Window();
    other.code = static_cast<UINT>(PSN_SETACTIVE);
    EXPECT_EQ(OptionsDlgProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)), 0);
    other.code = static_cast<UINT>(PSN_RESET);
    EXPECT_EQ(OptionsDlgProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)), 0);
    EXPECT_EQ(SettingsInModule(nullptr, ModuleName), 0) << "only PSN_APPLY writes";
    // For a message it does not know the procedure returns 0, which leaves the default handling to
    // Windows.
    EXPECT_EQ(OptionsDlgProc(page, WM_USER + 1, 1, 2), 0);

    NMHDR apply = {};
    apply.hwndFrom = dialog.Window();
    apply.code = static_cast<UINT>(PSN_APPLY);
    // Returns 1 for a handled apply. The untouched page stores its defaults, so ExportMenu changes
    // from missing to a byte of 1.
    EXPECT_EQ(OptionsDlgProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply)), 1);
    EXPECT_EQ(Stored("ExportMenu"), "ExportMenu=1:1");
    // A nonzero result for this message lets Windows set the first keyboard focus itself.
    EXPECT_EQ(OptionsDlgProc(page, WM_INITDIALOG, 0, 0), 1);
}

TEST_F(OptionsPageTest, ApplyStoresAllNineSettings)
{
    // store runs before the page opens and edit on the open page. A null in either place makes an
    // empty std::function, which the loop skips.
    struct {
        const char* name;
        std::function<void(OptionsPageTest*)> store;
        std::function<void(devhost::OptionsDialog&)> edit;
        std::vector<std::string> written;
    } rows[] = {
        {"nothing stored, nothing changed: the defaults and two empty paths", nullptr, nullptr, NothingStoredApplied},
        {"unchanged stored settings are written again, nonzero bytes as 1",
         [](OptionsPageTest* t) {
             // A check box holds only on or off, so the stored 7 is written back as 1, and apply
             // changes the byte even though nobody touched the page.
             t->StoreSwitches(7);
             t->host().SetText(nullptr, ModuleName, ClbPathSetting, "in.clb");
             t->host().SetText(nullptr, ModuleName, ExportPathSetting, "out.cdb");
         },
         nullptr,
         {"ClbPath=text:in.clb", "ExportPath=text:out.cdb", "StartupImport=1:1", "StartupExport=1:1",
          "ImportMenu=1:1", "ExportMenu=1:1", "IcqStyleBr=1:1", "FormatGSICQ=1:1", "IncHiddenContacts=1:1"}},
        {"every box clicked and both paths typed", nullptr,
         [](devhost::OptionsDialog& d) {
             // One click turns each default round, so ExportMenu and FormatGSICQ are the two
             // expected as 0.
             for (int id : SwitchBoxes())
                 d.Click(id);
             d.Type(IDC_CLBPATH, "C:\\a b\\list.clb");
             d.Type(IDC_EXPORTPATH, "contacts.cdb");
         },
         {"ClbPath=text:C:\\a b\\list.clb", "ExportPath=text:contacts.cdb", "StartupImport=1:1",
          "StartupExport=1:1", "ImportMenu=1:1", "ExportMenu=1:0", "IcqStyleBr=1:1", "FormatGSICQ=1:0",
          "IncHiddenContacts=1:1"}},
        {"a stored path emptied is stored empty",
         [](OptionsPageTest* t) { t->host().SetText(nullptr, ModuleName, ExportPathSetting, "out.cdb"); },
         [](devhost::OptionsDialog& d) { d.Type(IDC_EXPORTPATH, ""); },
         NothingStoredApplied},
        {"a box clicked twice is as it was", nullptr,
         [](devhost::OptionsDialog& d) {
             // The second click undoes the first, and apply writes the state of the box rather
             // than the fact that it was clicked.
             d.Click(IDC_EXPORTMENU);
             d.Click(IDC_EXPORTMENU);
         },
         NothingStoredApplied},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dialog.Close();
        ResetHost();
        host().Hook(EvtOptionsInitialise, OnOptionsInitialise);
        if (row.store)
            row.store(this);
        OpenPage();
        if (row.edit)
            row.edit(dialog);
        // Attached only after opening and editing, so the log holds the writes of this apply
        // alone. It is detached right afterwards because the host keeps a pointer to this local
        // object.
        WriteLog log;
        host().SetPersistence(&log);
        dialog.Apply();
        host().SetPersistence(nullptr);
        EXPECT_EQ(log.writes, row.written) << "all nine, in this order";
        for (const std::string& w : row.written) {
            // The name ends at the first equals sign: "ExportMenu=1:0" asks for ExportMenu. The
            // value is read back from the host, so the log and the stored state must agree.
            std::string setting = w.substr(0, w.find('='));
            EXPECT_EQ(Stored(setting.c_str()), w);
        }
    }
}

TEST_F(OptionsPageTest, LongPathsAreStoredCutTo259Characters)
{
    // Lengths just below the limit, at it, at the buffer size and well beyond. With a limit of
    // 259, the last row types 300 characters and loses the final 41.
    struct {
        size_t typed;
        size_t stored;
    } rows[] = {{OptionPathChars - 1, OptionPathChars - 1}, {OptionPathChars, OptionPathChars},
                {OptionPathSize, OptionPathChars}, {300, OptionPathChars}};
    OpenPage();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        std::string clb(row.typed, 'c'), cdb(row.typed, 'd');
        // The first and last characters differ from the filling, so the comparison shows that the
        // start is kept and the tail dropped. The two fields use different letters, so a path
        // stored under the wrong setting shows as well.
        clb[0] = 'C';
        clb[row.typed - 1] = 'Z';                 // the end that is cut
        cdb[0] = 'D';
        ASSERT_TRUE(dialog.Type(IDC_CLBPATH, clb));
        ASSERT_TRUE(dialog.Type(IDC_EXPORTPATH, cdb));
        dialog.Apply();
        // For lengths within the limit substr returns the whole text, including its last letter;
        // beyond it that letter must be gone.
        EXPECT_EQ(Stored("ClbPath"), "ClbPath=text:" + clb.substr(0, row.stored));
        EXPECT_EQ(Stored("ExportPath"), "ExportPath=text:" + cdb.substr(0, row.stored));
        EXPECT_EQ(dialog.Text(IDC_CLBPATH), clb) << "the field keeps the whole path";
        EXPECT_EQ(dialog.Text(IDC_EXPORTPATH), cdb);
    }
}

TEST_F(OptionsPageTest, BrowseFillsItsFieldOnlyOnAConfirmedChoice)
{
    // Each Browse button has its own direction: import opens and shares LastOpenPath, export saves
    // and shares LastSavePath.
    struct {
        int button, field;
        int save;
        const char* remembered;    // setting of the direction
        const char* applied;       // setting of the field
    } rows[] = {
        {IDC_CLBPATH_BROWSE, IDC_CLBPATH, 0, "LastOpenPath", "ClbPath"},
        {IDC_EXPORTPATH_BROWSE, IDC_EXPORTPATH, 1, "LastSavePath", "ExportPath"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remembered);
        dialog.Close();
        ResetHost();
        host().Hook(EvtOptionsInitialise, OnOptionsInitialise);
        // Empties the list of dialogs seen, so that the first entry below belongs to this row.
        devhost::DesktopReset();
        std::string earlier = WriteTemp("earlier.clb", "");
        std::string chosen = WriteTemp(row.save ? "chosen.cdb" : "chosen.clb", "");
        host().SetText(nullptr, ModuleName, row.remembered, earlier);
        OpenPage();
        // The field gets a name other than the remembered one, so the test can tell which of the
        // two the chooser proposes.
        ASSERT_TRUE(dialog.Type(row.field, "typed.clb"));

        devhost::CancelFileDialog();
        ASSERT_TRUE(dialog.Click(row.button));
        ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u);
        EXPECT_EQ(devhost::FileDialogsSeen()[0].save, row.save);
        // The remembered path, not the field's (a real dialog shows only its name).
        const std::string& proposed = devhost::FileDialogsSeen()[0].proposed;
        // "earlier.clb" has 11 characters, and only that many are compared from the end, with or
        // without a folder in front. The size check keeps the subtraction from wrapping round on a
        // shorter text.
        EXPECT_EQ(proposed.substr(proposed.size() < 11 ? 0 : proposed.size() - 11), "earlier.clb") << proposed;
        EXPECT_EQ(dialog.Text(row.field), "typed.clb");
        // A cancelled dialog leaves the remembered path exactly as the test stored it.
        EXPECT_EQ(Stored(row.remembered), std::string(row.remembered) + "=text:" + earlier);

        devhost::AnswerFileDialog(chosen);
        ASSERT_TRUE(dialog.Click(row.button));
        EXPECT_EQ(dialog.Text(row.field), PlatformPath(chosen));
        // The direction's path is remembered as soon as the choice is confirmed, while the field's
        // own setting still waits for apply.
        EXPECT_EQ(Stored(row.remembered), std::string(row.remembered) + "=text:" + PlatformPath(chosen));
        EXPECT_EQ(Stored(row.applied), "(missing)") << "the field is stored only on apply";

        // Closing without apply must neither take the remembered path back nor store the field.
        dialog.Close();
        EXPECT_EQ(Stored(row.remembered), std::string(row.remembered) + "=text:" + PlatformPath(chosen))
            << "remembered although the page was never applied";
        EXPECT_EQ(Stored(row.applied), "(missing)");
        // The file was created empty and must still be empty, even for the row whose chooser is a
        // save dialog.
        EXPECT_EQ(ReadFileBytes(chosen), "") << "Browse opens no file";
    }
}

TEST_F(OptionsPageTest, BrowsedPathIsStoredOnApply)
{
    std::string chosen = WriteTemp("contacts.cdb", "");
    OpenPage();
    devhost::AnswerFileDialog(chosen);
    ASSERT_TRUE(dialog.Click(IDC_EXPORTPATH_BROWSE));
    dialog.Apply();
    EXPECT_EQ(Stored("ExportPath"), "ExportPath=text:" + PlatformPath(chosen));
    // The import path was never touched, yet it is stored as an empty text, because apply writes
    // both paths each time.
    EXPECT_EQ(Stored("ClbPath"), "ClbPath=text:");
}

TEST_F(OptionsPageTest, ExportContactsWorksFromTheStoredSettings)
{
    Icq(111, "Ann");
    // Both switches are stored off and then clicked on in the page, so the file written tells
    // whether the stored or the shown values were used.
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    host().SetByte(nullptr, ModuleName, IcqStyleBrSetting, 0);
    std::string startup = TempPath("startup.clb");
    // Three possible targets exist: the stored start-up path, the path typed into the field and
    // the one picked in the chooser. Only the last may be created.
    host().SetText(nullptr, ModuleName, ExportPathSetting, startup);
    OpenPage();
    // Edits not applied: the format, the line ends and the path.
    ASSERT_TRUE(dialog.Click(IDC_FORMATGSICQ));
    ASSERT_TRUE(dialog.Click(IDC_ICQSTYLEBR));
    std::string typed = TempPath("typed.clb");
    ASSERT_TRUE(dialog.Type(IDC_EXPORTPATH, typed));

    std::string chosen = TempPath("chosen.clb");
    devhost::AnswerFileDialog(chosen);
    ASSERT_TRUE(dialog.Click(IDC_EXPORT_NOW));
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u) << "always through the file chooser";
    EXPECT_EQ(devhost::FileDialogsSeen()[0].save, 1);
    // No save path is remembered on this fresh host, so the proposal is a default name, and its
    // ending shows which format was used.
    EXPECT_EQ(devhost::FileDialogsSeen()[0].proposed, "K_Quorbel.clb") << "CLB as stored, not as checked";
    EXPECT_EQ(devhost::FileDialogsSeen()[0].filterIndex, 1u);
    // The contact has no group and appears under "General". The mChat format would have added
    // further fields after the name.
    EXPECT_EQ(ReadFileBytes(chosen), "General;111;Ann;\r\n") << "a CLB line with CR LF, as stored";
    EXPECT_FALSE(FileExists(startup));
    EXPECT_FALSE(FileExists(typed));
    EXPECT_EQ(Boxes(), "StartupImport=0 StartupExport=0 ImportMenu=0 "
        "ExportMenu=1 IcqStyleBr=1 FormatGSICQ=1 IncHiddenContacts=0") << "the edits stay on the page";
    EXPECT_EQ(Stored("FormatGSICQ"), "FormatGSICQ=1:0") << "the button applies nothing";
    EXPECT_EQ(Stored("ExportPath"), "ExportPath=text:" + startup);
}

TEST_F(OptionsPageTest, ImportContactsWorksFromTheStoredSettings)
{
    // Each file holds a different number, so the contact found afterwards tells which file was
    // read: 201 is the stored path, 202 the typed one and 203 the one chosen.
    std::string startup = WriteTemp("startup.clb", "General;201;Startup;\r\n");
    std::string typed = WriteTemp("typed.clb", "General;202;Typed;\r\n");
    std::string chosen = WriteTemp("chosen.clb", "General;203;Chosen;\r\n");
    host().SetText(nullptr, ModuleName, ClbPathSetting, startup);
    OpenPage();
    ASSERT_TRUE(dialog.Type(IDC_CLBPATH, typed));
    // Checks the box without applying it; the last line of the test shows that neither this click
    // nor the import button stored the switch.
    ASSERT_TRUE(dialog.Click(IDC_STARTUPIMPORT));

    devhost::AnswerFileDialog(chosen);
    ASSERT_TRUE(dialog.Click(IDC_IMPORT_NOW));
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 1u) << "always through the file chooser";
    EXPECT_EQ(devhost::FileDialogsSeen()[0].save, 0);
    EXPECT_TRUE(HasUin(203));
    EXPECT_FALSE(HasUin(201)) << "the stored start-up path is not imported";
    EXPECT_FALSE(HasUin(202)) << "nor the path typed into the field";
    // One contact in total rules out that a second file was imported along with the chosen one.
    EXPECT_EQ(host().ContactCount(), 1);
    EXPECT_EQ(Stored("ClbPath"), "ClbPath=text:" + startup);
    EXPECT_EQ(Stored("StartupImport"), "(missing)");
}

}  // namespace

namespace {

// The untranslated texts in list order. The first entry is stored as code page 0, and Cyrillic
// stands at index 3, which the translation test below relies on.
const std::vector<std::string> FileCodePageItems = {
    "As the system: names kept as bytes", "Thai (874)", "Central European (1250)", "Cyrillic (1251)",
    "Western European (1252)", "Greek (1253)", "Turkish (1254)", "Hebrew (1255)", "Arabic (1256)",
    "Baltic (1257)", "Vietnamese (1258)", "UTF-8 (65001)",
};

// The list shows the stored code page (one it does not offer as an item of
// its own, said to be not available where the system cannot use it), and
// apply writes the setting only when the choice changed it.
TEST_F(OptionsPageTest, TheFilesCodePageIsChosenFromTheListAndWrittenOnlyWhenChanged)
{
    struct {
        const char* name;
        // Signed, so that -1 can mean nothing stored while real code page numbers, and 0, stay
        // usable.
        long stored;                 // -1: nothing stored
        const char* chosen;          // null: the list left as it is
        std::string shown;
        // Empty where apply must leave the setting alone: for an untouched list, and for choosing
        // again the entry that was already stored.
        std::vector<std::string> written;
        // Null by default, so that only the rows whose stored code page is not among the twelve
        // standard items need to name one.
        const char* ownItem = nullptr;   // the item added for a stored code page the list lacks
    } rows[] = {
        {"nothing stored, untouched", -1, nullptr, FileCodePageItems[0], {}},
        {"nothing stored, Cyrillic chosen", -1, "Cyrillic (1251)", FileCodePageItems[0], {"FileCodePage=4:1251"}},
        {"UTF-8 stored, untouched", 65001, nullptr, "UTF-8 (65001)", {}},
        {"Cyrillic stored, the system chosen", 1251, "As the system: names kept as bytes", "Cyrillic (1251)",
         {"FileCodePage=4:0"}},
        {"a code page the list lacks, untouched: kept", 866, nullptr, "866", {}, "866"},
        {"one the system cannot use, untouched: kept", 99999, nullptr, "99999 (not available)", {},
         "99999 (not available)"},
        {"UTF-16, which no 8-bit file is in", 1200, "Cyrillic (1251)", "1200 (not available)", {"FileCodePage=4:1251"},
         "1200 (not available)"},
        {"the same chosen again", 1250, "Central European (1250)", "Central European (1250)", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dialog.Close();
        ResetHost();
        host().Hook(EvtOptionsInitialise, OnOptionsInitialise);
        if (row.stored >= 0)
            host().SetDword(nullptr, ModuleName, FileCodePageSetting, static_cast<DWORD>(row.stored));
        OpenPage();
        // An item for a code page outside the list comes after the twelve standard ones, so their
        // positions stay the same.
        std::vector<std::string> items = FileCodePageItems;
        if (row.ownItem != nullptr)
            items.push_back(row.ownItem);
        EXPECT_EQ(dialog.Items(IDC_FILECODEPAGE), items);
        EXPECT_EQ(dialog.Text(IDC_FILECODEPAGE), row.shown);
        // Read after opening, so that only notices caused by the choice itself count.
        int changed = dialog.ChangedCount();
        if (row.chosen != nullptr) {
            ASSERT_TRUE(dialog.Choose(IDC_FILECODEPAGE, row.chosen));
            EXPECT_GT(dialog.ChangedCount(), changed) << "a choice marks the page changed";
        }
        WriteLog log;
        host().SetPersistence(&log);
        dialog.Apply();
        host().SetPersistence(nullptr);
        std::vector<std::string> ours;
        // rfind with position 0 matches only at the start of the text, so this picks out the
        // entries whose name is FileCodePage.
        for (const std::string& w : log.writes)
            if (w.rfind("FileCodePage=", 0) == 0)
                ours.push_back(w);
        EXPECT_EQ(ours, row.written);
        // Nine writes when the code page stays as it was, ten when it changed. A changed page is
        // therefore not enough: choosing the same entry again reports a change but still gives
        // nine.
        EXPECT_EQ(log.writes.size(), NothingStoredApplied.size() + row.written.size()) << "and the nine as ever";
    }
}

TEST_F(OptionsPageTest, TheFilesCodePageListIsTranslated)
{
    host().translations["Code page of the CLB and CDB files:"] = "Codepage:";
    host().translations["Cyrillic (1251)"] = "Kyrillisch (1251)";
    // Stored as a number, so the matching entry must be found whatever language its text is in.
    host().SetDword(nullptr, ModuleName, FileCodePageSetting, 1251);
    OpenPage();
    EXPECT_EQ(dialog.Text(IDC_FILECODEPAGE_LABEL), "Codepage:");
    EXPECT_EQ(dialog.Text(IDC_FILECODEPAGE), "Kyrillisch (1251)");
    // The translated entry keeps its place in the list and replaces the English text there.
    EXPECT_EQ(dialog.Items(IDC_FILECODEPAGE)[3], "Kyrillisch (1251)");
}

}  // namespace
