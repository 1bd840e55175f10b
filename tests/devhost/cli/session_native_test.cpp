// The command line uses the plug-in as a user of the messenger does: an
// import or an export through its main-menu command, or, with the menu item
// hidden, through the button of its options page.
#include <gtest/gtest.h>

#include "devhost/cli/app.h"
#include "devhost/cli/exit_codes.h"
#include "tests/support/fixture.h"

using quorbel_cli::ExitSuccess;
using testing_support::ReadFileBytes;

namespace {

class CliSessionTest : public HostTest {
protected:
    // The command line run in this process, on profile.
    int Quorbel(const std::string& profile, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"quorbel", "--profile", profile});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return quorbel_cli::Run(static_cast<int>(args.size()), argv.data());
    }
};

TEST_F(CliSessionTest, AnImportOrExportGoesThroughTheMenuCommandOrElseTheOptionsPagesButton)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;    // stored before the run
        const char* command;
        size_t pagesOpened;                  // by the stand-in's options dialog
    };
    const Row rows[] = {
        {"import, its menu item hidden as by default", {}, "import", 1},
        {"import, its menu item shown", {"ImportMenu=1"}, "import", 0},
        {"export, its menu item shown as by default", {}, "export", 0},
        {"export, its menu item hidden", {"ExportMenu=0"}, "export", 1},
        // On a profile of its own, which has the default options whatever the user's has.
        {"convert: the import by the page, the export by the menu", {"ImportMenu=1"}, "convert", 1},
    };
    std::string clb = WriteTemp("in.clb", "Friends;12345678;Anna;\r\nWork;23456789;Bob;\r\n");
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string profile = TempPath("profile-" + std::to_string(++n) + ".db");
        std::string out = TempPath("out-" + std::to_string(n) + ".cdb");
        std::string command = row.command;
        if (command == "export") {
            ASSERT_EQ(Quorbel(profile, {"import", clb}), ExitSuccess);
        }
        if (!row.options.empty()) {
            std::vector<std::string> args = {"options"};
            args.insert(args.end(), row.options.begin(), row.options.end());
            ASSERT_EQ(Quorbel(profile, args), ExitSuccess);
        }
        std::vector<std::string> args = {command};
        if (command != "export")
            args.push_back(clb);
        if (command != "import")
            args.push_back(out);
        EXPECT_EQ(Quorbel(profile, args), ExitSuccess);
        EXPECT_EQ(host().pages.size(), row.pagesOpened);
        // One file dialog for each run: the import's open, the export's save.
        EXPECT_EQ(devhost::FileDialogsSeen().size(), command == "convert" ? 2u : 1u);
        if (command == "import") {
            EXPECT_EQ(host().ContactCount(), 2);
        } else {
            EXPECT_EQ(ReadFileBytes(out), "Friends;12345678;Anna;2;0;0;ICQ;\r\nWork;23456789;Bob;3;0;0;ICQ;\r\n");
        }
    }
}

}  // namespace
