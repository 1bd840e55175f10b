// The files a release publishes beside the zip archive, as the plug-in's
// updater registration names them: the version text and the read-me.
#include <string>
#include <vector>

#include "devhost/core/plugin_loader.h"
#include "host/names.h"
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
    std::string readme = PublishedFile(seen.betaChangelogUrl);
    ASSERT_FALSE(readme.empty()) << "no file named after " << seen.betaChangelogUrl;
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < readme.size(); ++i)
        if (readme[i] == '\n') {
            ++lf;
            crlf += i > 0 && readme[i - 1] == '\r';
        }
    EXPECT_EQ(crlf, lf) << "Windows line ends throughout, for Notepad";
    EXPECT_NE(readme.find("Quorbel " + seen.currentVersion), std::string::npos) << "the version";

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
    for (const std::string& text : texts)
        EXPECT_NE(readme.find(text), std::string::npos) << "the read-me lacks: " << text;
}

}  // namespace
