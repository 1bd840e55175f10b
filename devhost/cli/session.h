// The session that loads the plug-in: the messenger's start with its
// start-up runs, the main-menu commands (or the options page's buttons) that
// import and export, every message box printed and counted, and the end.
#pragma once

#include <cstdio>
#include <string>

#include "clb/problems.h"
#include "devhost/core/host.h"
#include "devhost/core/plugin_loader.h"
#include "devhost/profile/profile_store.h"
#include "host/run_report.h"

namespace quorbel_cli {

// What the run has shown so far, as the plug-in's reports tell it.
struct RunState {
    int errors = 0;              // error boxes
    int summaries = 0;           // the summaries of imports and exports
    int refusedLines = 0;        // lines of CLB files the plug-in refused
    int tooLong = 0;             // contacts an export did not save, their names being too long
    int unstoredImports = 0;     // import summaries shown after the profile failed a write
    int unstoredContacts = 0;    // the contacts those imports created
};

class Session {
public:
    // store keeps what host holds, or what it keeps of it; it outlives the session.
    Session(devhost::Host& host, devhost::profile::ProfileStore& store) : host_(host), store_(store) {}

    // Prints every message box from now on, the summaries on standard output
    // (on standard error when summariesToOutput is false: standard output
    // carries an export) and the rest on standard error, and counts them.
    void WatchBoxes(bool summariesToOutput = true);
    // Shows an import's summary as what it would have done: for a dry run,
    // which stores nothing.
    void SummarizeAsDryRun() { dryRun_ = true; }
    // Shows the summaries of a conversion in its own words, for the files
    // named from and to: it has no database of the user's to speak of.
    void SummarizeAsConversion(const std::string& from, const std::string& to)
    {
        convertedFrom_ = from;
        convertedTo_ = to;
    }

    // The messenger's start: the plug-in loaded and told that the modules are
    // loaded. With startupRuns its start-up runs run, but not those that the
    // checks before it hold back (readOnly: the profile cannot be written);
    // without, the plug-in sees both start-up switches off while it loads,
    // and nothing stored changes.
    void Start(const std::string& profilePath, bool readOnly, bool startupRuns);
    // False when a start-up run could not run as its options ask.
    bool StartedFine() const { return startedFine_; }

    // The main-menu import or export with its file dialog answered with path,
    // or the options page's button when the menu item is hidden. An export
    // writes format (0 CLB, 1 CDB), or the stored format for -1. Return the
    // exit status.
    int Import(const std::string& path);
    int Export(const std::string& path, int format);
    // What a conversion's CDB list held that the file it wrote (format 0
    // CLB, 1 CDB) does not: for CLB its Jabber contacts and the lines passed
    // over for their protocol, for CDB those lines; empty when nothing.
    std::string ConversionLoss(int format) const;

    // The lines of a CLB file that the command's own import refused (for
    // start, its start-up import); set by the command.
    int lineProblems = 0;

    // Shows only what went wrong: no summaries, warnings or notices.
    void BeQuiet() { quiet_ = true; }
    // Shows on a terminal how far an import has read its file.
    void ShowProgress() { progress_ = true; }

    // Unloads the plug-in and closes the profile; returns the command's exit
    // status, result, made worse by what the end or the run's boxes showed.
    int End(int result);
    // Closes the profile of a command that ran without the plug-in; returns
    // result, or the failure when something of the run was not stored.
    int CloseProfile(int result);

    devhost::Host& host() { return host_; }
    devhost::profile::ProfileStore& store() { return store_; }
    const RunState& state() const { return run_; }

private:
    int RunWithFile(const std::string& path, const char* service, int pageButton, bool errorsCount,
                    const std::string& what, const std::string& cannot);

    devhost::Host& host_;
    devhost::profile::ProfileStore& store_;
    devhost::PluginLoader plugin_;
    RunState run_;
    bool startedFine_ = true;
    bool dryRun_ = false;
    std::string convertedFrom_, convertedTo_;   // a conversion's files, or empty
    bool quiet_ = false;
    bool progress_ = false;
    // What the plug-in said of the line of its latest report, for the box
    // that follows it.
    bool reportPending_ = false;
    LineProblemKind reportKind_ = LineRefused;
    int lastRefusedLine_ = 0;
    // What the plug-in said its run came to, for the box that follows: a
    // box that no such report comes before is neither a summary nor an error.
    bool outcomePending_ = false;
    RunOutcome outcome_ = RunFailed;
    int outcomeCount_ = 0;       // contacts imported or saved
    int outcomeTotal_ = 0;       // contacts in the database
    // What the latest CDB list came to beside its summary's numbers.
    int jabberImported_ = 0;
    int mmpPassedOver_ = 0;
    int msnPassedOver_ = 0;
    // The lines a run's summary adds for a CDB list, where the summary is
    // shown in the command line's words (a dry run, a conversion).
    void SayCdbCounts(FILE* out) const;
    std::string PassedOverText() const;
    RunLeftOut leftOut_ = {};    // what the export before the summary left out

    static void LineReported(int lineNumber, LineProblemKind kind);
    static void RunReported(RunOutcome outcome, int count, int total);
    static void LeftOutReported(const RunLeftOut& left);
    static Session* watching_;
};

}  // namespace quorbel_cli
