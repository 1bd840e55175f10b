// The plug-in's report of what its runs came to, and the command line that
// reads it: what a box is comes from that report, never from its caption or
// text, which a language pack may turn into another box's words. Native
// only: the DLL carries no report.
#include <functional>
#include <new>

#include "export/export.h"
#include "host/names.h"
#include "host/run_report.h"
#include "import/import.h"
#include "settings/settings.h"
#include "tests/support/cli_run.h"
#include "tests/support/full_device.h"
#include "win32/file_calls.h"

using cli_tests::CliTest;
using cli_tests::ExitLineProblems;
using testing_support::Child;
using testing_support::Finish;
using testing_support::Outcome;

namespace {

// What a run showed and told, in order: "told OUTCOME COUNT TOTAL" for a
// report, "box CAPTION" for a message box.
std::vector<std::string> Events;

// The switch has no default, so a value outside the six falls through to "?". Told then still
// records an event, which matches no row.
const char* OutcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunImported:
        return "imported";
    case RunExported:
        return "exported";
    case RunContactNotSaved:
        return "not saved";
    case RunFailed:
        return "failed";
    case RunJabberImported:
        return "jabber imported";
    case RunProtocolsPassedOver:
        return "passed over";
    }
    return "?";
}

// Installed as RunWatcher. It pushes into the same list as the message box hook, so the list also
// shows which came first, the report or its box. Told(RunImported, 1, 2) records "told imported 1
// 2".
void Told(RunOutcome outcome, int count, int total)
{
    Events.push_back(std::string("told ") + OutcomeName(outcome) + " " + std::to_string(count) + " " +
                     std::to_string(total));
}

// Takes the place of a host service, so that the exception starts in the middle of a run, at the
// plug-in's own call to that service.
INT_PTR OutOfMemory(WPARAM, LPARAM)
{
    throw std::bad_alloc();
}

// No new file can be made beside an export's target.
HANDLE NoNewFile(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                 DWORD attributes, HANDLE templateFile)
{
    // Only a call that insists on a new file is refused, with the error code set as a failed
    // CreateFile leaves it. Every other open goes on to the real function.
    if (creation == CREATE_NEW) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return PosixFileCalls.createFile(path, access, share, security, creation, attributes, templateFile);
}

class RunReportTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // Set once for the whole test: Fresh does not set it again, so it has to outlast
        // StartAgain.
        RunWatcher = Told;
    }
    // Everything from the start, the record of the run emptied.
    void Fresh()
    {
        StartAgain();
        // A row may have put NoNewFile into this table; without the reset, every later row would
        // run with it too.
        NativeFileCalls = PosixFileCalls;
        // Emptied only after StartAgain, so nothing recorded up to then counts towards the next
        // row.
        Events.clear();
        devhost::OnMessageBox([](const devhost::BoxSeen& box) { Events.push_back("box " + box.caption); });
    }
    void TearDown() override
    {
        // These hooks are globals that outlive the fixture. They are taken away before the base
        // class tears down, so nothing from that stage is recorded and later tests start without
        // them.
        devhost::OnMessageBox(nullptr);
        RunWatcher = nullptr;
        NativeFileCalls = PosixFileCalls;
        HostTest::TearDown();
    }
};

TEST_F(RunReportTest, EverySummaryAndErrorBoxIsToldJustBeforeItAndNoOtherBoxIs)
{
    const std::string tooLong(490, 'n');
    struct Row {
        const char* name;
        std::function<void(RunReportTest&)> run;
        // The whole list, in order. An empty one means that the run showed no box and made no
        // report.
        std::vector<std::string> events;
    };
    const Row rows[] = {
        {"an import: its refused line, then its summary",
         [](RunReportTest& t) {
             // Three lines, of which "4x" is refused. Its box has the line's own bytes as caption
             // and no report before it; the other two lines give 2 made and 2 in the database.
             devhost::AnswerFileDialog(t.WriteTemp("in.clb", "G;4x;A;\r\nG;1;B;\r\nG;2;C;\r\n"));
             ImportContacts(ImportChosenFile);
         },
         {"box 4x", "told imported 2 2", "box Done"}},
        {"an import into a database that holds contacts already counts only those it made",
         [](RunReportTest& t) {
             // Number 1 is there before the import, so of the file's two lines only number 2 is
             // new: 1 made, 2 in all.
             t.Icq(1, "B");
             devhost::AnswerFileDialog(t.WriteTemp("in.clb", "G;1;B;\r\nG;2;C;\r\n"));
             ImportContacts(ImportChosenFile);
         },
         {"told imported 1 2", "box Done"}},
        {"a start-up import that adds nothing shows nothing and tells nothing",
         [](RunReportTest& t) {
             t.Icq(1, "B");
             // A start-up run takes its path from the settings, so no file dialog is answered
             // here.
             t.host().SetText(nullptr, ModuleName, ClbPathSetting, t.WriteTemp("in.clb", "G;1;B;\r\n"));
             ImportContacts(ImportStartupFile);
         },
         {}},
        {"an import that runs out of memory",
         [](RunReportTest& t) {
             t.host().CreateService(SvcAddContact, OutOfMemory);
             devhost::AnswerFileDialog(t.WriteTemp("in.clb", "G;1;B;\r\n"));
             ImportContacts(ImportChosenFile);
         },
         {"told failed 0 0", "box Error"}},
        {"an export: the contact left out, then the summary",
         [&tooLong](RunReportTest& t) {
             // The contact with the 490-character name is left out and reported by itself, with no
             // counts. The summary then tells 1 saved of 2.
             t.Icq(1, tooLong);
             t.Icq(2, "b");
             devhost::AnswerFileDialog(t.TempPath("out.cdb"));
             ExportContacts(ExportChosenFile);
         },
         {"told not saved 0 0", "box Error", "told exported 1 2", "box Backup done"}},
        {"an export that saves no contact fails",
         [](RunReportTest& t) {
             // Fresh has left no contacts, so the run is told as failed and not as an export of 0.
             devhost::AnswerFileDialog(t.TempPath("out.cdb"));
             ExportContacts(ExportChosenFile);
         },
         {"told failed 0 0", "box Error"}},
        {"an export to a full disk",
         [](RunReportTest& t) {
             t.Icq(1, "a");
             devhost::AnswerFileDialog(testing_support::FullDevicePath());
             ExportContacts(ExportChosenFile);
         },
         {"told failed 0 0", "box Error"}},
        {"an export whose folder takes no new file",
         [](RunReportTest& t) {
             t.Icq(1, "a");
             // Only this one entry of the table changes; the next Fresh or TearDown puts it back.
             NativeFileCalls.createFile = NoNewFile;
             devhost::AnswerFileDialog(t.TempPath("out.cdb"));
             ExportContacts(ExportChosenFile);
         },
         {"told failed 0 0", "box Error"}},
        {"an export that runs out of memory",
         [](RunReportTest& t) {
             t.Icq(1, "a");
             t.host().CreateService(SvcFindFirst, OutOfMemory);
             devhost::AnswerFileDialog(t.TempPath("out.cdb"));
             ExportContacts(ExportChosenFile);
         },
         {"told failed 0 0", "box Error"}},
        {"a start-up export shows no summary and tells none",
         [](RunReportTest& t) {
             // There is a contact to save, so the silence does not come from an empty database.
             t.Icq(1, "a");
             t.host().SetText(nullptr, ModuleName, ExportPathSetting, t.TempPath("out.cdb"));
             ExportContacts(ExportStartupFile);
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        row.run(*this);
        // Compares the full lists, so a box or report too many fails the row as surely as a
        // missing one.
        EXPECT_EQ(Events, row.events);
    }
}

// The command line on the profile name in the test's folder.
class CliRunReportTest : public CliTest {
protected:
    // Each call is a process of its own, so one run hands its contacts and options to the next
    // only through the profile file. The same name means the same profile.
    Outcome On(const std::string& profile, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--profile", TempPath(profile)});
        Child c = cli_tests::Spawn(args);
        return Finish(c);
    }
};

TEST_F(CliRunReportTest, SummariesAndExitStatusesHoldWhateverTheBoxesSay)
{
    const std::string head = "Miranda Language Pack Version 1\r\nLanguage: Test\r\nLocale: 0409\r\n";
    // Every caption the plug-in translates is the same word, so no caption
    // tells a summary from an error.
    const std::string oneWord = WriteTemp(
        "langpack_one_word.txt", head + "[Done]\r\nBox\r\n[Backup done]\r\nBox\r\n[Error]\r\nBox\r\n[Warning]\r\nBox\r\n");
    // The error caption is the caption of a refused line's box, which is the
    // line's own bytes and no translation at all.
    const std::string lineCaption = WriteTemp("langpack_line_caption.txt", head + "[Error]\r\n4x\r\n");
    // The refused line sets the exit status even though the other two are imported.
    const std::string clb = WriteTemp("in.clb", "G;4x;A;\r\nG;1;B;\r\nG;2;C;\r\n");
    const std::string refused = "[4x] Invalid UIN on line 1\n";
    // The import takes the 490-character name but the export leaves it out, so the conversion
    // reads 2 contacts and writes 1.
    const std::string tooLong = WriteTemp("long.clb", "G;1;" + std::string(490, 'n') + ";\r\nG;2;B;\r\n");
    const std::string target = TempPath("out.cdb");

    // The profiles that the rows start from.
    ASSERT_EQ(On("two.db", {"import", WriteTemp("two.clb", "G;1;B;\r\nG;2;C;\r\n")}).exit, 0);
    // Storing an option makes a profile without contacts, which the row with the failing export
    // needs.
    ASSERT_EQ(On("empty.db", {"options", "IcqStyleBr=0"}).exit, 0);

    struct Row {
        const char* name;
        std::string profile;     // made by the run when it is not one of the above
        std::vector<std::string> args;
        int exit;
        std::string out, err;    // err: the start of standard error
    };
    // A box's further lines are indented by the width of its caption in brackets: six spaces after
    // "[Box] ", seven after "[Done] ".
    const Row rows[] = {
        {"an import's summary, and the refused line decides the status", "a.db",
         {"--langpack", oneWord, "import", clb}, ExitLineProblems,
         "[Box] 2 contacts imported\n      There are 2 contacts in the database\n", refused},
        {"a dry run counts from the import's report", "b.db",
         {"--langpack", oneWord, "import", "--dry-run", clb}, ExitLineProblems,
         "dry run: 2 contacts would be imported, and the profile would hold 2 contacts\n", refused},
        {"--quiet keeps the summary back, for it is no error", "c.db",
         {"--langpack", oneWord, "--quiet", "import", clb}, ExitLineProblems, "", refused},
        {"an export's summary", "two.db", {"--langpack", oneWord, "export", target}, 0,
         "[Box] 2 contacts saved\n      There are 2 contacts in the database\n", ""},
        {"an export that saves nothing is an error, on standard error", "empty.db",
         {"--langpack", oneWord, "export", target}, 1, "", "[Box] No contacts found.\n"},
        {"a conversion counts what was read and what was saved", "d.db",
         {"--langpack", oneWord, "convert", tooLong, target}, 1,
         "2 contacts read from " + tooLong + "\n1 contact written to " + target + "\nleft out: 1 with too long names\n",
         "[Box] One contact had too long nickname or groupname.\n"},
        {"a refused line's box is no error box, whatever its caption", "e.db",
         {"--langpack", lineCaption, "import", clb}, ExitLineProblems,
         "[Done] 2 contacts imported\n       There are 2 contacts in the database\n", refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome o = On(row.profile, row.args);
        EXPECT_EQ(o.exit, row.exit) << o.err;
        EXPECT_EQ(o.out, row.out);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // of the prefix; an empty err matches whatever was written.
        EXPECT_EQ(o.err.rfind(row.err, 0), 0u) << o.err;
    }
}

}  // namespace
