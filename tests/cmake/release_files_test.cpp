// The files a release publishes beside the zip archive, as the plug-in's
// updater registration names them (the version text and the list of
// changes), and the documents the zip holds with them: the read-me and the
// licence.
#include <cstdio>
#include <string>
#include <vector>

#include "devhost/core/plugin_loader.h"
#include "host/names.h"
#include "plugin/publisher.h"
#include "tests/support/fixture.h"
#include "tests/support/options_template.h"

using testing_support::PlatformPath;
using testing_support::ReadFileBytes;

namespace {

// The build folder's file named by the last part of an address.
std::string PublishedFile(const std::string& url)
{
    return ReadFileBytes(PlatformPath(QUORBEL_BINARY_DIR "/" + url.substr(url.rfind('/') + 1)));
}

std::string BuiltFile(const std::string& name)
{
    return ReadFileBytes(PlatformPath(QUORBEL_BINARY_DIR "/" + name));
}

// Every LF of text ends a CR LF: Notepad shows it as lines.
bool WindowsLineEnds(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    return true;
}

// The lines of text, their line ends taken off.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// "a.b.c.d" as one number, its parts a byte each; -1 for another text.
long VersionNumber(const std::string& text)
{
    unsigned a, b, c, d;
    char tail;
    if (sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return -1;
    return static_cast<long>((a << 24) | (b << 16) | (c << 8) | d);
}

class ReleaseFilesTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host().ProvideUpdater();
        devhost::PluginLoader plugin;
        plugin.Start(host());
        plugin.End();
        ASSERT_EQ(host().updaterRegistrations.size(), 1u);
        seen = host().updaterRegistrations[0];
    }

    devhost::UpdaterSeen seen;
};

TEST_F(ReleaseFilesTest, VersionTextIsWhatTheUpdaterLooksFor)
{
    std::string text = PublishedFile(seen.betaVersionUrl);
    ASSERT_FALSE(text.empty()) << "no file named after " << seen.betaVersionUrl;
    EXPECT_EQ(text, seen.betaVersionPrefix + seen.currentVersion + "\r\n");
}

TEST_F(ReleaseFilesTest, ReadMeTellsEveryOptionMenuItemAndMessage)
{
    std::string readme = BuiltFile("K_Quorbel-readme.txt");
    ASSERT_FALSE(readme.empty()) << "no K_Quorbel-readme.txt in the build folder";
    EXPECT_TRUE(WindowsLineEnds(readme)) << "Windows line ends throughout, for Notepad";
    EXPECT_NE(readme.find("Quorbel " + seen.currentVersion), std::string::npos) << "the version";
    EXPECT_NE(readme.find("Report problems and wishes at " QUORBEL_SUPPORT_URL "\r\n"), std::string::npos)
        << "the support address";

    std::vector<std::string> texts = {
        "Quorbel Export contacts", "Quorbel Import contacts",
        // The import's problems and the notice after them.
        "Warning, strange sequence", "Warning, strange character sequence", "Syntax error, early line break",
        "Syntax error, too many \";\" characters", "Invalid UIN", "Error, too many characters", "Too long UIN",
        "Too many errors, no more error messages will be shown.",
        // The export's.
        "Error writing to the file. Is the disk full?", "One contact had too long nickname or groupname.",
        "The contact was not saved.", "No contacts found.",
        // The two formats, an example line each.
        "Friends\\School;12345678;Anna;", "Friends;123456789;Bob;2;0;0;ICQ;"};
    for (const auto& control : testing_support::OptionsControls)
        if (control.text[0] != '\0')
            texts.push_back(control.text);
    // Where it was tried, what a CDB list is good for, and the licence.
    texts.insert(texts.end(), {"Miranda IM 0.9.37, the Unicode core", "It also imports back into Miranda",
                               "Keep a CLB export as the backup", "either version 2 of the License, or (at your option)",
                               "Docs\\K_Quorbel-license.txt", "Docs\\K_Quorbel-changelog.txt"});
    for (const std::string& text : texts)
        EXPECT_NE(readme.find(text), std::string::npos) << "the read-me lacks: " << text;
}

// The updater shows the list of changes: one section for each version, the
// newest first, and this version's on top, so that a new version number
// without its section fails here.
TEST_F(ReleaseFilesTest, TheChangelogHasASectionForEachVersionThisOneFirst)
{
    std::string changelog = PublishedFile(seen.betaChangelogUrl);
    ASSERT_FALSE(changelog.empty()) << "no file named after " << seen.betaChangelogUrl;
    EXPECT_TRUE(WindowsLineEnds(changelog));
    const std::vector<std::string> lines = Lines(changelog);
    std::vector<std::string> versions;
    std::vector<size_t> sectionLines;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A heading: "Quorbel VERSION" over a line of dashes as long.
        if (line.rfind("Quorbel ", 0) != 0 || lines[i + 1] != std::string(line.size(), '-'))
            continue;
        std::string version = line.substr(8);
        EXPECT_GE(VersionNumber(version), 0) << "a heading that names no version: " << line;
        versions.push_back(version);
        sectionLines.push_back(i);
    }
    ASSERT_FALSE(versions.empty()) << "no section \"Quorbel VERSION\"";
    EXPECT_EQ(versions[0], seen.currentVersion) << "the newest section is not this version's";
    for (size_t i = 0; i < versions.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(VersionNumber(versions[i]), VersionNumber(versions[i - 1]))
                << versions[i] << " after " << versions[i - 1];
        }
        // Something under each heading.
        size_t end = i + 1 < versions.size() ? sectionLines[i + 1] : lines.size();
        bool said = false;
        for (size_t j = sectionLines[i] + 2; j < end; ++j)
            said = said || lines[j].rfind("- ", 0) == 0;
        EXPECT_TRUE(said) << "the section of " << versions[i] << " lists no change";
    }
}

// The licence in the zip is the repository's, with Windows line ends.
TEST_F(ReleaseFilesTest, TheLicenceIsTheGplVersion2)
{
    std::string licence = BuiltFile("K_Quorbel-license.txt");
    ASSERT_FALSE(licence.empty()) << "no K_Quorbel-license.txt in the build folder";
    EXPECT_TRUE(WindowsLineEnds(licence));
    EXPECT_EQ(Lines(licence), Lines(ReadFileBytes(PlatformPath(QUORBEL_SOURCE_DIR "/LICENSE"))));
    EXPECT_EQ(Lines(licence)[0], "                    GNU GENERAL PUBLIC LICENSE");
    EXPECT_EQ(Lines(licence)[1], "                       Version 2, June 1991");
}

}  // namespace
