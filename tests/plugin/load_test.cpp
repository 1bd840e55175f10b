// The plug-in as the host loads it: the record, Load's registrations and
// start-up runs, the updater entry and Unload.
#include "plugin/exports.h"

#include <algorithm>
#include <cstring>

#include "host/names.h"
#include "plugin/info.h"
#include "plugin/module.h"
#include "plugin/registration.h"
#include "plugin/version.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"

using testing_support::ReadFileBytes;

namespace {

// Adds nothing to HostTest; it only gives these tests a suite name of their own. They reach the
// host that stands in for the real one through host().
class PluginLoadTest : public HostTest {};

TEST_F(PluginLoadTest, InformationRecord)
{
    // Two different arguments must yield the same pointer, so the record depends neither on the
    // value passed in nor on which call comes first.
    const PLUGININFO* info = MirandaPluginInfo(0x12345678);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, MirandaPluginInfo(0)) << "one static record";
    EXPECT_EQ(info->size, static_cast<int>(sizeof(PLUGININFO)));
    EXPECT_STREQ(info->shortName, "Quorbel");
    EXPECT_EQ(info->version, 2u);
    EXPECT_STREQ(info->description,
                 "Imports and exports the ICQ contacts in the database from/to a clb file. And exports the ICQ and "
                 "JABBER contacts to contacts.cdb file of mChat.");
    // These four texts are checked only for being there and not empty, so their wording can change
    // without touching the test.
    for (const char* field : {info->author, info->authorEmail, info->copyright, info->homepage}) {
        ASSERT_NE(field, nullptr);
        EXPECT_GT(strlen(field), 0u);
    }
    EXPECT_EQ(info->isTransient, 0);
    EXPECT_EQ(info->replacesDefaultModule, 0);
    EXPECT_TRUE(host().calls.empty()) << "no host call before Load";
}

TEST_F(PluginLoadTest, VersionText)
{
    struct {
        DWORD version;
        const char* text;
    } rows[] = {{2, "0.0.0.2"}, {0xFFFFFFFFu, "255.255.255.255"}, {0x01020304u, "1.2.3.4"}, {0, "0.0.0.0"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        char out[VersionTextSize];
        // Filled with a nonzero byte so that the terminator must come from FormatVersionText; a
        // zero left over on the stack could otherwise end the text by luck.
        memset(out, 0xcc, sizeof out);
        FormatVersionText(row.version, out);
        EXPECT_STREQ(out, row.text);
        EXPECT_EQ(out[VersionTextSize - 1] == '\0' || strlen(out) < VersionTextSize - 1, true);
    }
    char out[VersionTextSize];
    FormatVersionText(0xFFFFFFFFu, out);
    // Four numbers of three digits and three dots make 15 characters, which puts the terminator at
    // index 15 and needs a buffer of at least 16.
    EXPECT_EQ(strlen(out), 15u);
    EXPECT_EQ(out[15], '\0');
}

// One switch stored as missing (-1), 0 or a nonzero byte (7).
void Store(devhost::Host& host, const char* setting, int value)
{
    // A negative value writes nothing, so the code under test meets a missing setting and falls
    // back to its own default.
    if (value >= 0)
        host.SetByte(nullptr, ModuleName, setting, static_cast<BYTE>(value));
}

// Spelled as the test joins each item below: service name, one space, then the text shown.
const char* const ExportItem = "K_Quorbel/ExportMenuCommand Quorbel Export contacts";
const char* const ImportItem = "K_Quorbel/ImportMenuCommand Quorbel Import contacts";

// The two menu switches: which commands and items Load adds.
const struct MenuRow {
    // The -1 rows pin the defaults: a missing ExportMenu acts like 7 and a missing ImportMenu like
    // 0. Using 7 instead of 1 shows that a nonzero byte other than 1 also switches an item on.
    int exportMenu, importMenu;
    bool exportService, importService;
    // Compared as an ordered list, so with both switches on the export item must be added before
    // the import item.
    std::vector<std::string> items;
} MenuRows[] = {
    {-1, -1, true, false, {ExportItem}},
    {-1, 0, true, false, {ExportItem}},
    {-1, 7, true, true, {ExportItem, ImportItem}},
    {0, -1, false, false, {}},
    {0, 0, false, false, {}},
    {0, 7, false, true, {ImportItem}},
    {7, -1, true, false, {ExportItem}},
    {7, 0, true, false, {ExportItem}},
    {7, 7, true, true, {ExportItem, ImportItem}},
};

// Written into start.cdb before each Load, so an export that did not run shows as an unchanged
// file rather than a missing one.
const char* const Untouched = "untouched";
const char* const Imported = "Done|1 contact imported\nThere are 1 contacts in the database";

// The two start-up switches: what Load imports from start.clb and exports
// over start.cdb ("untouched" before).
const struct StartupRow {
    // Missing acts like 0 for both switches. The export rewrites the file only in the 7/7 row,
    // because only there has the import put a contact into the empty database first.
    int startupImport, startupExport;
    int contacts;
    std::string exported;
    std::vector<std::string> boxes;
} StartupRows[] = {
    {-1, -1, 0, Untouched, {}},
    {-1, 0, 0, Untouched, {}},
    {-1, 7, 0, Untouched, {}},      // nothing to save: the earlier file stays
    {0, -1, 0, Untouched, {}},
    {0, 0, 0, Untouched, {}},
    {0, 7, 0, Untouched, {}},
    {7, -1, 1, Untouched, {Imported}},
    {7, 0, 1, Untouched, {Imported}},
    {7, 7, 1, "Friends;111;Ann;\r\n", {Imported}},
};

// Every menu row with every start-up row: neither pair of switches changes
// what the other does.
TEST_F(PluginLoadTest, LoadOverTheFourSwitches)
{
    // Nine menu rows times nine start-up rows make 81 passes, each with a full Load and Unload.
    for (const MenuRow& menu : MenuRows)
    for (const StartupRow& startup : StartupRows) {
        SCOPED_TRACE("ExportMenu " + std::to_string(menu.exportMenu) + ", ImportMenu " +
                     std::to_string(menu.importMenu) + ", StartupImport " + std::to_string(startup.startupImport) +
                     ", StartupExport " + std::to_string(startup.startupExport));
        // Each pass starts from an empty host and desktop, so contacts, items and message boxes
        // counted below belong to this Load. HostLink is cleared so that its later value can only
        // have been set by Load.
        host().Reset();
        devhost::DesktopReset();
        HostLink = nullptr;
        Store(host(), "ExportMenu", menu.exportMenu);
        Store(host(), "ImportMenu", menu.importMenu);
        Store(host(), "StartupImport", startup.startupImport);
        Store(host(), "StartupExport", startup.startupExport);
        std::string in = WriteTemp("start.clb", "Friends;111;Ann;\r\n");
        std::string out = TempPath("start.cdb");
        testing_support::WriteFileBytes(out, Untouched);
        host().SetText(nullptr, ModuleName, ClbPathSetting, in);
        host().SetText(nullptr, ModuleName, ExportPathSetting, out);
        // With the format switch off the export writes the short line, so the 7/7 row gets back
        // exactly the line it imported. A missing switch would give the longer mChat line instead.
        host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);

        EXPECT_EQ(Load(host().Link()), 0);
        EXPECT_EQ(HostLink, host().Link());
        // Compared for equality both ways, so a command registered although its switch is off
        // fails too.
        EXPECT_EQ(host().HasService(SvcExportMenuCommand), menu.exportService);
        EXPECT_EQ(host().HasService(SvcImportMenuCommand), menu.importService);
        std::vector<std::string> items;
        for (const auto& item : host().menuItems)
            items.push_back(item.service + " " + item.text);
        EXPECT_EQ(items, menu.items);
        // Both hooks are expected in every pass; no switch turns them off.
        EXPECT_TRUE(host().HasHook(EvtOptionsInitialise));
        EXPECT_TRUE(host().HasHook(EvtModulesLoaded));
        EXPECT_EQ(host().ContactCount(), startup.contacts);
        EXPECT_EQ(ReadFileBytes(out), startup.exported);
        EXPECT_EQ(Boxes(), startup.boxes);
        // The uninstaller entry belongs to the module "Uninstall", not to the plug-in's own
        // settings, and is expected whatever the switches say.
        auto uninstall = host().Find(nullptr, "Uninstall", "K_Quorbel");
        ASSERT_TRUE(uninstall.has_value());
        EXPECT_EQ(uninstall->type, DbvtText);
        EXPECT_EQ(uninstall->text, "K_Quorbel");
        EXPECT_EQ(host().OutstandingTexts(), 0);
        Unload();
    }
}

TEST_F(PluginLoadTest, MenuItemRecordsFieldByField)
{
    // The import item is off while its setting is missing, the export item on, so this one byte is
    // enough to get both records.
    host().SetByte(nullptr, ModuleName, ImportMenuSetting, 1);
    // Only one of the two texts has a translation: the import item must show it, while the export
    // item keeps its English text.
    host().translations["Quorbel Import contacts"] = "Kontakte importieren";
    Load(host().Link());
    ASSERT_EQ(host().menuItems.size(), 2u);
    // The positions are neighbours, with export directly before import. Both values exceed the
    // largest int, hence the casts; as ints they are -1879048193 and -1879048192.
    const struct {
        int position;
        const char* text;
        const char* service;
    } expected[] = {{static_cast<int>(0x8FFFFFFFu), "Quorbel Export contacts", "K_Quorbel/ExportMenuCommand"},
                    {static_cast<int>(0x90000000u), "Kontakte importieren", "K_Quorbel/ImportMenuCommand"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].service);
        const CLISTMENUITEM& r = host().menuItems[i].record;
        EXPECT_EQ(r.size, static_cast<int>(sizeof(CLISTMENUITEM)));
        EXPECT_EQ(host().menuItems[i].text, expected[i].text);
        EXPECT_EQ(r.flags, 0u);
        EXPECT_EQ(r.position, expected[i].position);
        // The handle the host gives out for icon 200. The list of loads after the loop shows the
        // same 200 twice, once for each item.
        EXPECT_EQ(r.icon, reinterpret_cast<HICON>(0x5000 + 200));
        EXPECT_EQ(host().menuItems[i].service, expected[i].service);
        EXPECT_EQ(r.popupName, nullptr);
        EXPECT_EQ(r.popupPosition, 0);
        EXPECT_EQ(r.hotKey, 0u);
        EXPECT_EQ(r.owningProtocol, nullptr);
    }
    EXPECT_EQ(host().iconLoads, (std::vector<WPARAM>{200, 200}));
    Unload();
}

TEST_F(PluginLoadTest, MenuCommandsRunTheDriversThroughTheChooser)
{
    host().SetByte(nullptr, ModuleName, ImportMenuSetting, 1);
    // The short format makes the round trip exact: the line imported from in.clb is the line
    // expected in out.clb.
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    Load(host().Link());
    // The answer has to be waiting before the command is called, because the chooser opens and
    // closes inside that call.
    devhost::AnswerFileDialog(WriteTemp("in.clb", "G;5;Five;\r\n"));
    EXPECT_EQ(host().Call(SvcImportMenuCommand, 0, 0), 0);
    std::string out = TempPath("out.clb");
    devhost::AnswerFileDialog(out);
    EXPECT_EQ(host().Call(SvcExportMenuCommand, 0, 0), 0);
    EXPECT_EQ(ReadFileBytes(out), "G;5;Five;\r\n");
    ASSERT_EQ(devhost::FileDialogsSeen().size(), 2u);
    EXPECT_EQ(devhost::FileDialogsSeen()[0].save, 0);
    EXPECT_EQ(devhost::FileDialogsSeen()[1].save, 1);
    Unload();
}

TEST_F(PluginLoadTest, StartupImportFinishesBeforeTheExportBeginsAndBothBeforeLoadReturns)
{
    host().SetByte(nullptr, ModuleName, StartupImportSetting, 1);
    host().SetByte(nullptr, ModuleName, StartupExportSetting, 1);
    // The second line has neither a group nor a number; the file expected at the end holds a line
    // for contact 1 only.
    host().SetText(nullptr, ModuleName, ClbPathSetting, WriteTemp("a.clb", "G;1;a;\n;;x;\n"));
    host().SetText(nullptr, ModuleName, ExportPathSetting, TempPath("b.cdb"));
    host().recordCalls = true;
    Load(host().Link());
    auto& calls = host().calls;
    // Index of the first matching call, or calls.size() if there is none; a missing entry on the
    // left of the comparisons below therefore fails them.
    auto at = [&](const std::string& entry) {
        return std::find(calls.begin(), calls.end(), entry) - calls.begin();
    };
    // Searches from the back. base() points one past the match, so a last safety call at index 9
    // gives 10, and the first group name must then be read at 11 or later.
    auto lastSafety = std::find(calls.rbegin(), calls.rend(), "CallService DB/SetSafetyMode").base() - calls.begin();
    // The first group name read marks the start of the export, and the end of the list rebuild
    // marks the import's last stage.
    EXPECT_LT(at("CallService CLUI/ListEndRebuild"), at("CallService CList/GroupGetName2"));
    EXPECT_LT(lastSafety, at("CallService CList/GroupGetName2"));
    EXPECT_EQ(calls.back(), "CallService DB/Contact/WriteSetting") << "the uninstaller entry comes last";
    EXPECT_EQ(ReadFileBytes(TempPath("b.cdb")), "G;1;a;2;0;0;ICQ;\r\n");
    Unload();
}

TEST_F(PluginLoadTest, UnloadRemovesTheTwoHooksAndNothingElse)
{
    // With the export menu off and the import menu off by default, Load adds no menu command.
    host().SetByte(nullptr, ModuleName, ExportMenuSetting, 0);
    Load(host().Link());
    // Switched on only after Load, so the list holds Unload's calls alone. Its two entries read
    // the same, which is why HasHook is asked afterwards for each event.
    host().recordCalls = true;
    EXPECT_EQ(Unload(), 0);
    EXPECT_EQ(host().calls, (std::vector<std::string>{"UnhookEvent ", "UnhookEvent "}));
    EXPECT_FALSE(host().HasHook(EvtOptionsInitialise));
    EXPECT_FALSE(host().HasHook(EvtModulesLoaded));
}

TEST_F(PluginLoadTest, ModulesLoadedWithoutTheUpdaterOnlyAsks)
{
    Load(host().Link());
    host().recordCalls = true;
    EXPECT_EQ(host().NotifyEvent(EvtModulesLoaded, 0, 0), 1);
    // The whole list is compared: one question whether the service exists, and no other call after
    // the answer is no.
    EXPECT_EQ(host().calls, std::vector<std::string>{"ServiceExists Update/Register"});
    EXPECT_TRUE(host().updaterRegistrations.empty());
    Unload();
}

TEST_F(PluginLoadTest, ModulesLoadedRegistersWithTheUpdater)
{
    // The service has to exist by the time the event fires, since the handler asks for it then.
    host().ProvideUpdater();
    Load(host().Link());
    host().NotifyEvent(EvtModulesLoaded, 0, 0);
    ASSERT_EQ(host().updaterRegistrations.size(), 1u);
    const devhost::UpdaterSeen& u = host().updaterRegistrations[0];
    EXPECT_EQ(u.record.size, static_cast<int>(sizeof(UPDATERRECORD)));
    // Compares the pointers, not the characters: the name must be the very string of the
    // information record.
    EXPECT_EQ(u.record.componentName, MirandaPluginInfo(0)->shortName) << "the same text";
    EXPECT_EQ(u.record.versionUrl, nullptr);
    EXPECT_EQ(u.record.versionPrefix, nullptr);
    EXPECT_EQ(u.record.versionPrefixLength, 0);
    EXPECT_EQ(u.record.downloadUrl, nullptr);
    EXPECT_FALSE(u.betaVersionUrl.empty());
    EXPECT_EQ(u.betaVersionPrefix, "Quorbel v");
    // The length of "Quorbel v" without its terminator: seven letters, the space and the v.
    EXPECT_EQ(u.record.betaVersionPrefixLength, 9);
    EXPECT_FALSE(u.betaDownloadUrl.empty());
    // Built from the version macros, so a new version number needs no edit here.
    const std::string version = std::to_string(QUORBEL_VERSION_MAJOR) + "." + std::to_string(QUORBEL_VERSION_MINOR) +
                                "." + std::to_string(QUORBEL_VERSION_PATCH) + "." + std::to_string(QUORBEL_VERSION_TWEAK);
    EXPECT_EQ(u.currentVersion, version);
    EXPECT_EQ(u.record.currentVersionLength, static_cast<int>(version.size()));
    EXPECT_FALSE(u.betaChangelogUrl.empty());
    Unload();
}

TEST_F(PluginLoadTest, DllMainKeepsTheInstanceWhateverTheReason)
{
    // ModuleInstance is global, so the value found here is put back at the end for whatever test
    // runs next.
    HINSTANCE before = ModuleInstance;
    // Two distinct made-up handles: the detach call must replace the first one, so a DllMain that
    // stored only on attach would fail.
    HINSTANCE a = reinterpret_cast<HINSTANCE>(0x1000), b = reinterpret_cast<HINSTANCE>(0x2000);
    EXPECT_TRUE(DllMain(a, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(ModuleInstance, a);
    EXPECT_TRUE(DllMain(b, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(ModuleInstance, b);
    ModuleInstance = before;
}

}  // namespace
