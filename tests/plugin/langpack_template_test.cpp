// The translation template the build makes from the sources: its header, its
// form, and that it lists every text the plug-in has translated.
#include <algorithm>
#include <sstream>

#include "devhost/core/plugin_loader.h"
#include "devhost/desktop/options_dialog.h"
#include "export/export.h"
#include "host/names.h"
#include "plugin/info.h"
#include "plugin/module.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "tests/support/full_device.h"
#include "tests/support/langpack_template.h"
#include "ui/progress_window.h"
#ifndef _WIN32
#include "win32/top_windows.h"
#endif

using testing_support::LangpackTemplatePath;
using testing_support::LangpackTemplateTexts;
using testing_support::ReadFileBytes;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LangpackTemplateTest, HeaderNamesTheDllThePluginAndItsVersion)
{
    std::string problem;
    LangpackTemplateTexts(&problem);
    ASSERT_EQ(problem, "");
    std::vector<std::string> lines = Lines(ReadFileBytes(LangpackTemplatePath()));
    char version[VersionTextSize];
    FormatVersionText(PluginInfo.version, version);
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[1], ";  File: K_Quorbel.dll\r");
    EXPECT_EQ(lines[2], std::string(";  Plugin: ") + PluginInfo.shortName + "\r");
    EXPECT_EQ(lines[3], std::string(";  Version: ") + version + "\r");

    // A comment block, then one "[English text]" line per text, each once,
    // every line ended by CR LF, no translation filled in.
    size_t first = 0;
    while (first < lines.size() && lines[first][0] == ';')
        ++first;
    std::vector<std::string> entries;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        ASSERT_FALSE(lines[i].empty());
        EXPECT_EQ(lines[i].back(), '\r');
        if (i >= first) {
            EXPECT_EQ(lines[i].front(), '[');
            EXPECT_EQ(lines[i].substr(lines[i].size() - 2), "]\r");
            entries.push_back(lines[i]);
        }
    }
    std::vector<std::string> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a text listed twice";
    EXPECT_EQ(entries.size(), LangpackTemplateTexts().size());
    // Line breaks written as \n, quotes as they are.
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        "[%d contacts imported\\nThere are %d contacts in the database]\r"),
              entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "[Syntax error, too many \";\" characters]\r"),
              entries.end());
}

class TemplateCoverageTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        savedInstance_ = ModuleInstance;
    }
    void TearDown() override
    {
        plugin.End();
        ModuleInstance = savedInstance_;
        HostTest::TearDown();
    }
    void Import(const std::string& clb)
    {
        devhost::AnswerFileDialog(WriteTemp("in.clb", clb));
        host().Call(SvcImportMenuCommand, 0, 0);
    }
    void Export(const std::string& path)
    {
        devhost::AnswerFileDialog(path);
        host().Call(SvcExportMenuCommand, 0, 0);
    }
    devhost::PluginLoader plugin;
    HINSTANCE savedInstance_ = nullptr;
};

// Every path that shows a text: both menu items, the options page, every
// problem of an import and the cap on them, both summaries of an import and
// of an export, every export failure. What the plug-in had translated must
// be the template, less the one text no test can bring about (memory running
// out while a group name is copied).
TEST_F(TemplateCoverageTest, TheTemplateIsWhatThePluginTranslates)
{
    host().SetByte(nullptr, ModuleName, ImportMenuSetting, 1);
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    ASSERT_EQ(plugin.Start(host()), 0);
    for (DWORD stored : {0u, 99999u}) {
        // A stored code page the list lacks and the system cannot use gets an item of its own.
        host().SetDword(nullptr, ModuleName, FileCodePageSetting, stored);
        devhost::OptionsDialog dialog;
        ASSERT_TRUE(dialog.Open()) << dialog.Problem();
        dialog.Close();
    }
    host().SetDword(nullptr, ModuleName, FileCodePageSetting, 0);

    Export(TempPath("empty.clb"));                       // no contacts found
    Export(TempPath("empty.clb"));                       // and the earlier file kept
    std::string problems = "grp;123;nick\n"              // early line break
                           "grp;123;nick;;\r\n"          // too many ";"
                           "grp;;nick;\n"                // strange character sequence, invalid UIN
                           "grp;1\r23;nick;\r\n"         // strange sequence
                           "g;1;" + std::string(600, 'n') + ";\n"   // too many characters
                           "g;12345678901;n;\n"          // too long UIN
                           "g;1;One;\n";
    for (int i = 0; i < 15; ++i)
        problems += "x\n";                               // up to the cap
    Import(problems);
    Export(TempPath("one.clb"));
    Import("g;2;Two;\ng;3;Three;\n");
    Import("g;9;Nine;0;0;0;ICQ;\n"                     // a CDB list
           "g;9;n;0;0;0;AIM;\n"                         // unknown protocol
           "g;9;n;x;0;0;ICQ;\n"                         // invalid number
           "g;;n;0;0;0;JABBER;\n"                       // invalid JID
           "g;9;n;0;0;0;ICQ;x\n"                        // text after the seventh ";"
           "g;m@m;n;0;0;0;MMP;\n");                     // one line passed over
    Import("g;m@m;n;0;0;0;MMP;\ng;m@m;n;0;0;0;MSN;\n");  // two
    HANDLE nameless = host().AddContact();
    host().SetDword(nameless, "ICQ", "UIN", 4);
    host().SetText(nameless, "Protocol", "p", "ICQ");
    HANDLE tooLong = host().AddContact();
    host().SetDword(tooLong, "ICQ", "UIN", 5);
    host().SetText(tooLong, "Protocol", "p", "ICQ");
    host().SetText(tooLong, "CList", "MyHandle", std::string(480, 'n'));
    Export(TempPath("many.clb"));
    Export(testing_support::FullDevicePath());
    std::string target = TempPath("many.clb");
    std::vector<HANDLE> running;
    for (const std::string& name : testing_support::ExportNewFileNamesOf(target))
        running.push_back(testing_support::HoldAsNewFile(name));
    Export(target);                                      // no new file can be made
    for (HANDLE h : running)
        CloseHandle(h);
    // The file cannot be created (at start-up: the save dialog takes no
    // path in a folder that is not there).
    host().SetText(nullptr, ModuleName, ExportPathSetting, TempPath("no/such/folder/x.clb"));
    ExportContacts(ExportStartupFile);
    host().SetText(host().AddContact(), "CList", "MyHandle", "of no protocol");   // left out
    host().SetByte(Icq(77, "hidden"), "CList", "Hidden", 1);                     // left out
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 1);
    Export(TempPath("many.cdb"));                        // left out: neither ICQ nor Jabber
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    // Names that a named code page cannot hold: one, then two.
    host().SetDword(nullptr, ModuleName, FileCodePageSetting, 1253);
    host().SetText(tooLong, "CList", "MyHandle", "Caf\xe9");
    Export(TempPath("greek.clb"));
    host().SetText(nameless, "CList", "MyHandle", "Cr\xe8me");
    Export(TempPath("greek.clb"));
    // With none named, names the system's code page lacks, with the cure: one, then two.
    host().SetDword(nullptr, ModuleName, FileCodePageSetting, 0);
    host().Set(tooLong, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, "\xd0\x94"});
    Export(TempPath("west.clb"));
    host().Set(nameless, "CList", "MyHandle", devhost::Value{DbvtUtf8, 0, "\xd0\x96"});
    Export(TempPath("west.clb"));
    // A code page the system cannot use, at an import and an export.
    host().SetDword(nullptr, ModuleName, FileCodePageSetting, 99999);
    Import("g;6;Six;\n");
    Export(TempPath("west.clb"));
    // Lines a UTF-8 file cannot hold: one, then two.
    host().SetDword(nullptr, ModuleName, FileCodePageSetting, 65001);
    Import("g;7;\xe9;\n");
    Import("g;8;\xe9;\ng;9;\xe9;\n");

    // The progress window of a long import: natively on a clock that runs
    // fast; under Wine an import would have to take two seconds, and only
    // its percentage is asked for.
    char progress[ProgressTextSize];
    ProgressText(0, 0, progress, sizeof progress);
    std::set<std::string> expected = LangpackTemplateTexts();
#ifdef _WIN32
    ProgressText(1, 2, progress, sizeof progress);
    EXPECT_EQ(expected.erase("Importing contacts"), 1u);
#else
    static DWORD now = 0;
    ModelSetClock([] { return now += 100; });
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "g;" + std::to_string(5000 + i) + ";n;\n";
    Import(many);
    ModelSetClock(nullptr);
#endif
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.erase("Insufficient memory available"), 1u);
    std::vector<std::string> unlisted, unused;
    for (const std::string& t : host().textsLookedUp)
        if (LangpackTemplateTexts().count(t) == 0)
            unlisted.push_back(t);
    for (const std::string& t : expected)
        if (host().textsLookedUp.count(t) == 0)
            unused.push_back(t);
    EXPECT_EQ(unlisted, std::vector<std::string>{}) << "translated, but missing from the template";
    EXPECT_EQ(unused, std::vector<std::string>{}) << "in the template, but never translated";
}

}  // namespace
