// The plug-in loaded as the messenger loads it, and used as a user uses it.
#include "devhost/cli/session.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "devhost/cli/checks.h"
#include "devhost/cli/exit_codes.h"
#include "devhost/cli/output.h"
#include "devhost/cli/progress.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/text.h"
#include "devhost/desktop/desktop.h"
#include "devhost/desktop/options_dialog.h"
#include "host/names.h"
#include "settings/settings.h"
#include "plugin/controls.h"

namespace quorbel_cli {

using devhost::Value;

Session* Session::watching_ = nullptr;

// Each refused line is told once: a line ends at its first refusal.
void Session::LineReported(int lineNumber, LineProblemKind kind)
{
    Session* s = watching_;
    if (s == nullptr)
        return;
    s->reportPending_ = true;
    s->reportKind_ = kind;
    if (kind == LineRefused && lineNumber != s->lastRefusedLine_) {
        ++s->run_.refusedLines;
        s->lastRefusedLine_ = lineNumber;
    }
}

void Session::RunReported(RunOutcome outcome, int count, int total)
{
    Session* s = watching_;
    if (s == nullptr)
        return;
    // Said before an import's summary, and of no box of their own.
    if (outcome == RunJabberImported) {
        s->jabberImported_ = count;
        return;
    }
    if (outcome == RunProtocolsPassedOver) {
        s->mmpPassedOver_ = count;
        s->msnPassedOver_ = total;
        return;
    }
    s->outcomePending_ = true;
    s->outcome_ = outcome;
    s->outcomeCount_ = count;
    s->outcomeTotal_ = total;
}

void Session::LeftOutReported(const RunLeftOut& left)
{
    if (watching_ != nullptr)
        watching_->leftOut_ = left;
}

// The contacts an export left out, by reason, as one line; empty when none was.
static std::string LeftOutLine(const RunLeftOut& left)
{
    const struct {
        int count;
        const char* reason;
    } reasons[] = {
        {left.notInFormat, left.cdb ? "neither ICQ nor Jabber" : "not ICQ (a CLB file holds ICQ contacts only)"},
        {left.hidden, "hidden"},
        {left.tooLong, "with too long names"},
    };
    std::string line;
    for (const auto& r : reasons)
        if (r.count > 0)
            line += (line.empty() ? "left out: " : ", ") + std::to_string(r.count) + " " + r.reason;
    return line;
}

void Session::WatchBoxes(bool summariesToOutput)
{
    devhost::DesktopReset();
    watching_ = this;
    LineProblemWatcher = LineReported;
    RunWatcher = RunReported;
    LeftOutWatcher = LeftOutReported;
    devhost::OnMessageBox([this, summariesToOutput](const devhost::BoxSeen& box) {
        // What the box is comes from the plug-in's report before it, never
        // from its caption or text: a language pack may turn any of them
        // into another's words.
        bool told = outcomePending_;
        outcomePending_ = false;
        bool imported = told && outcome_ == RunImported;
        bool summary = imported || (told && outcome_ == RunExported);
        bool tooLong = told && outcome_ == RunContactNotSaved;
        bool error = tooLong || (told && outcome_ == RunFailed);
        bool refusal = reportPending_ && reportKind_ == LineRefused;
        reportPending_ = false;
        if (summary)
            ++run_.summaries;
        if (error)
            ++run_.errors;
        if (tooLong)
            ++run_.tooLong;
        // An import commits before its summary: one shown after a failed
        // write counts contacts that only this run's memory holds.
        if (imported && store_.Failed()) {
            ++run_.unstoredImports;
            run_.unstoredContacts += outcomeCount_;
        }
        FILE* out = summary && summariesToOutput ? stdout : stderr;
        ClearProgressLine();
        if (quiet_ && !error && !refusal)
            return;
        if (imported && dryRun_) {
            fprintf(out, "dry run: %d %s would be imported, and the profile would hold %d %s\n", outcomeCount_,
                    outcomeCount_ == 1 ? "contact" : "contacts", outcomeTotal_,
                    outcomeTotal_ == 1 ? "contact" : "contacts");
            SayCdbCounts(out);
            fflush(out);
            return;
        }
        if (summary && !convertedFrom_.empty()) {
            // A conversion has no database of the user's: its summaries
            // speak of the files.
            fprintf(out, "%d %s %s %s\n", outcomeCount_, outcomeCount_ == 1 ? "contact" : "contacts",
                    imported ? "read from" : "written to", (imported ? convertedFrom_ : convertedTo_).c_str());
            // The Jabber contacts of a CDB list that a CLB file cannot hold
            // are said once, by the conversion's line on what it lost.
            RunLeftOut left = leftOut_;
            if (!left.cdb)
                left.notInFormat -= std::min(left.notInFormat, jabberImported_);
            std::string leftOut = imported ? std::string() : LeftOutLine(left);
            if (!leftOut.empty())
                fprintf(out, "%s\n", leftOut.c_str());
            fflush(out);
            return;
        }
        std::string caption = Shown(box.caption);
        std::string line = "[" + caption + "] " + Shown(box.text, static_cast<int>(DisplayWidth(caption) + 3));
        fprintf(out, "%s\n", ToTerminal(line).c_str());
        fflush(out);
    });
}

void Session::Start(const std::string& profilePath, bool readOnly, bool startupRuns)
{
    std::vector<HeldBack> held;
    if (startupRuns)
        startedFine_ = CheckStartupRuns(host_, profilePath, readOnly, &held);
    else
        HoldBackStartupRuns(host_, &held);
    plugin_.Start(host_);
    // Held back for the start only: an Apply stores the switches as they were.
    for (const HeldBack& h : held)
        host_.Set(nullptr, ModuleName, h.switchName, h.value, false);
}

// Fails when the command asked for no file, or when no box came of the run:
// the file could not be opened (nothing, by design, is shown then).
int Session::RunWithFile(const std::string& path, const char* service, int pageButton, bool errorsCount,
                         const std::string& what, const std::string& cannot)
{
    size_t dialogs = devhost::FileDialogsSeen().size();
    int summaries = run_.summaries, errors = run_.errors;
    devhost::AnswerFileDialog(path);
    if (host_.HasService(service)) {
        host_.Call(service, 0, 0);
    } else {
        devhost::OptionsDialog options;
        if (!options.Open()) {
            Say("the options page, whose button runs the " + what + " while its menu item is hidden, could not "
                "be opened: " + options.Problem() + "; nothing was " + what + "ed");
            return ExitFailed;
        }
        options.Click(pageButton);
        options.Close();
    }
    if (devhost::FileDialogsSeen().size() == dialogs) {
        Say("the " + what + " did not ask for a file; nothing was " + what + "ed");
        return ExitFailed;
    }
    if (run_.summaries == summaries && !(errorsCount && run_.errors != errors)) {
        Say("the " + what + " could not " + cannot + " " + path + "; nothing was " + what + "ed");
        return ExitFailed;
    }
    return ExitSuccess;
}

int Session::Import(const std::string& path)
{
    int before = run_.refusedLines;
    lastRefusedLine_ = 0;
    ImportProgress progress(path, progress_);
    int result = RunWithFile(path, SvcImportMenuCommand, IDC_IMPORT_NOW, false, "import", "open");
    lineProblems = run_.refusedLines - before;
    return result;
}

std::string Session::PassedOverText() const
{
    int passed = mmpPassedOver_ + msnPassedOver_;
    if (passed == 0)
        return "";
    return std::to_string(passed) + (passed == 1 ? " line of another protocol " : " lines of other protocols ") +
           (dryRun_ ? "would be" : passed == 1 ? "was" : "were") + " passed over: " + std::to_string(mmpPassedOver_) +
           " MMP, " + std::to_string(msnPassedOver_) + " MSN";
}

void Session::SayCdbCounts(FILE* out) const
{
    std::string text = PassedOverText();
    if (!text.empty())
        fprintf(out, "dry run: %s\n", text.c_str());
}

std::string Session::ConversionLoss(int format) const
{
    if (format != 0)
        return PassedOverText();
    int lines = jabberImported_ + mmpPassedOver_ + msnPassedOver_;
    if (lines == 0)
        return "";
    return convertedTo_ + " cannot hold " + std::to_string(jabberImported_) + " Jabber, " +
           std::to_string(mmpPassedOver_) + " MMP and " + std::to_string(msnPassedOver_) + " MSN" +
           (lines == 1 ? " line" : " lines") + " of " + convertedFrom_ + ": a CLB file holds ICQ contacts only";
}

int Session::Export(const std::string& path, int format)
{
    // Not stored: the override lives in memory for this export, and nothing
    // after the export reads it.
    if (format >= 0)
        host_.Set(nullptr, ModuleName, FormatGsicqSetting, Value{DbvtByte, static_cast<DWORD>(format), {}}, false);
    return RunWithFile(path, SvcExportMenuCommand, IDC_EXPORT_NOW, true, "export", "create");
}

int Session::End(int result)
{
    // The watchers count into this session, which ends here.
    devhost::OnMessageBox(nullptr);
    LineProblemWatcher = nullptr;
    RunWatcher = nullptr;
    LeftOutWatcher = nullptr;
    watching_ = nullptr;
    fflush(stdout);
    plugin_.End();
    result = CloseProfile(result);
    if (run_.errors > 0 && result == ExitSuccess)
        result = ExitFailed;
    if (result == ExitSuccess && lineProblems > 0)
        result = ExitLineProblems;
    return result;
}

int Session::CloseProfile(int result)
{
    host_.SetPersistence(nullptr);
    if (!store_.Close()) {
        Say(store_.Failure());
        if (run_.unstoredImports > 0)
            Say("none of the " + std::to_string(run_.unstoredContacts) +
                (run_.unstoredContacts == 1 ? " contact" : " contacts") + " imported above " +
                (run_.unstoredContacts == 1 ? "was" : "were") + " stored in the profile");
        result = ExitFailed;
    }
    if (!store_.CloseNote().empty())
        Say(store_.CloseNote());
    return result;
}

}  // namespace quorbel_cli
