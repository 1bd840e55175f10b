// The command line's run: the options read, the command found in the table
// and its words read, everything checked before the profile is opened, the
// profile read into the stand-in messenger, the plug-in loaded as the
// messenger does, the command run through it, and the end.
#include "devhost/cli/app.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "devhost/cli/arguments.h"
#include "devhost/cli/checks.h"
#include "devhost/cli/commands.h"
#include "devhost/cli/exit_codes.h"
#include "devhost/cli/made_paths.h"
#include "devhost/cli/output.h"
#include "devhost/cli/profile_access.h"
#include "devhost/cli/session.h"
#include "devhost/cli/streams.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/core/host.h"
#include "devhost/profile/before_copy.h"
#include "devhost/profile/paths.h"
#include "devhost/text/codepage.h"
#include "devhost/text/langpack.h"
#include "host/names.h"
#include "settings/settings.h"

namespace quorbel_cli {

namespace {

using devhost::Host;
using devhost::Value;
using devhost::profile::Changes;

// Puts files of spool in place of "-": standard input read into one for the
// file a command reads, and one for the file it writes, which goes to
// standard output when the command is done.
bool SpoolStandardStreams(const CommandRow& row, Request* r, Spool* spool, std::string* error)
{
    std::string* read = row.fileFromInput != nullptr ? &(r->*row.fileFromInput) : nullptr;
    if (read != nullptr && *read == StandardStreamName) {
        *read = spool->Path("standard-input", error);
        if (read->empty() || !SaveStandardInput(*read, error))
            return false;
        r->fromStandardInput = true;
    }
    std::string* written = row.fileToOutput != nullptr ? &(r->*row.fileToOutput) : nullptr;
    if (written != nullptr && *written == StandardStreamName) {
        *written = spool->Path("standard-output", error);
        if (written->empty())
            return false;
        r->toStandardOutput = true;
    }
    return true;
}

// What one run carries from phase to phase.
struct RunContext {
    Flags flags;
    const CommandRow* row = nullptr;
    Request request;
    Spool spool;                 // the files standing in for "-"
    int busyMs = 0;
    std::string profilePath;
    bool useProfile = false;     // the user's profile is opened; else the run's own lives in memory
    bool profileMissing = false; // there was no profile at the path before this run
    devhost::profile::BeforeCopy before;   // the profile as it was, for undo
    std::unique_ptr<devhost::profile::ProfileStore> store;
    bool readOnly = false;
    int codePage = 0;
};

// A phase's result that lets the run go on; any other is the exit status.
constexpr int GoOn = -1;

// The options and the command's words, everything the command line says
// checked before any profile is looked at.
int ReadCommandLine(int argc, char** argv, RunContext* run)
{
    Flags& flags = run->flags;
    std::string error;
    if (!ParseArguments(argc, argv, &flags, &error))
        return Usage(error);
    if (flags.help) {
        PrintHelp();
        return ExitSuccess;
    }
    if (flags.version)
        return PrintVersion();
    SetQuiet(flags.quiet);
    if (flags.words.empty())
        return Usage("no command given");
    const std::string& name = flags.words[0];
    run->row = FindCommand(name);
    if (run->row == nullptr)
        return Usage("unknown command \"" + name + "\"");
    const CommandRow& row = *run->row;
    run->request.words.assign(flags.words.begin() + 1, flags.words.end());
    if (row.profile == ProfileUse::None)
        return row.run(nullptr, flags, run->request);
    if (!CommandTakes(row, flags, &error))
        return Usage(error);
    if (row.parse != nullptr && !row.parse(flags, &run->request, &error))
        return Usage(error);
    // A dry run stores nothing, so it opens the profile as a listing does:
    // where another program holds it, it goes on and says so.
    if (flags.dryRun)
        run->request.changes = false;
    if (!SpoolStandardStreams(row, &run->request, &run->spool, &error)) {
        Say(error);
        return ExitFailed;
    }
    if (!BusyTimeout(&run->busyMs, &error))
        return Usage(error);
    if (row.check != nullptr) {
        int refused = row.check(run->request);
        if (refused >= 0)
            return refused;
    }
    return GoOn;
}

// Where the profile is, and whether this run opens it at all. A conversion
// runs on a profile of its own that lives in memory only, and so does a dry
// run where there is no profile yet: the user's profile is not even made.
// Neither may write over it.
int ChooseProfile(RunContext* run)
{
    const Flags& flags = run->flags;
    std::string error;
    run->profilePath = flags.profile;
    run->useProfile = run->row->profile == ProfileUse::User;
    if (!flags.profileGiven) {
        run->profilePath = DefaultProfilePath();
        if (run->useProfile && run->profilePath.empty()) {
            Say("neither XDG_DATA_HOME nor HOME is set: name the profile with --profile PATH");
            return ExitFailed;
        }
    }
    struct stat profileStat;
    const bool missing = stat(run->profilePath.c_str(), &profileStat) != 0 && errno == ENOENT;
    run->profileMissing = missing;
    if (flags.dryRun && missing)
        run->useProfile = false;
    if (run->useProfile && flags.profileGiven && missing && !run->row->makesProfile) {
        Say("no profile at " + run->profilePath + "; " + run->row->name + " makes none (import, add, options and "
            "codepage make a new one)");
        return ExitFailed;
    }
    // A command that only shows what the default profile holds makes nothing
    // where there is none yet: it shows an empty one.
    if (run->useProfile && missing && !flags.profileGiven && !run->request.changes) {
        run->useProfile = false;
        if (!Quiet())
            Say("there is no profile at " + run->profilePath + " yet (the first import, add, options or codepage "
                "makes it): shown as an empty one");
    }
    if (run->useProfile && !flags.profileGiven && !MakeFolders(devhost::profile::FolderOf(run->profilePath), &error)) {
        Say(error);
        return ExitFailed;
    }
    if (run->row->refuse != nullptr && !run->profilePath.empty()) {
        int refused = run->row->refuse(run->profilePath, run->request);
        if (refused >= 0)
            return refused;
    }
    return GoOn;
}

// The profile opened and read into the host, which is reset first: the
// user's, or the run's own in memory.
int LoadProfile(Host& host, RunContext* run)
{
    std::string error;
    if (run->useProfile) {
        const Changes changes = run->request.changes ? run->row->changes : Changes::Nothing;
        run->store = OpenProfile(run->profilePath, run->busyMs, run->flags.codePage, changes, run->row->name,
                                 &run->readOnly, &error);
        if (run->store == nullptr) {
            Say(error);
            return ExitFailed;
        }
        // Set aside under the profile's lock, before anything of the run is written.
        const bool keep = changes == Changes::Contacts || changes == Changes::Settings;
        std::string warning;
        if (run->profileMissing && keep)
            run->before.BeginNew(run->profilePath);
        else if (!run->profileMissing && !run->readOnly && !run->before.Begin(run->profilePath, keep, &warning))
            Say("warning: " + warning);
    } else {
        run->store = devhost::profile::MemoryProfile();
    }
    host.Reset();
    // A listing that its store reads straight from the profile leaves the host empty.
    std::string listedHint;
    const bool listed = run->row->listsContacts && run->store->ReadListing(&listedHint);
    devhost::profile::SettingFilter shows = run->row->shows;
    if (!listed &&
        !(shows != nullptr ? run->store->LoadShown(host, shows, &error) : run->store->LoadInto(host, &error))) {
        Say(error);
        return ExitFailed;
    }
    // The options and the code page show no names nor groups: nothing to warn of.
    const std::string name = run->row->name;
    if (!Quiet() && name != "options" && name != "codepage") {
        // The first few say what kind of texts they are; the count says the rest.
        constexpr size_t ShownWarnings = 8;
        const std::vector<std::string>& warnings = run->store->Warnings();
        for (size_t i = 0; i < warnings.size() && i < ShownWarnings; ++i)
            Say("warning: " + warnings[i]);
        if (warnings.size() > ShownWarnings)
            Say("warning: and " + std::to_string(warnings.size() - ShownWarnings) + " more such texts");
        const std::string hint = listed ? listedHint : run->store->CodePageHint(host);
        if (!hint.empty())
            Say(hint);
    }
    return GoOn;
}

// The run's code page, the command's own preparation in it, and the
// language pack read in it.
int PrepareRun(Host& host, RunContext* run)
{
    const Flags& flags = run->flags;
    const CommandRow& row = *run->row;
    std::string error;
    if ((row.takes & TakesRunCodePage) == 0)
        return GoOn;
    // --codepage's, else the one the profile's texts are in.
    run->codePage = flags.codePage;
    if (run->codePage == 0 && !run->store->TextsCodePage(host, &run->codePage, &error)) {
        Say(error);
        return ExitFailed;
    }
    SetRunCodePage(run->codePage);
    host.SetCodePage(run->codePage);
    if (row.prepare != nullptr && !row.prepare(&run->request, run->codePage, &error))
        return Usage(error);
    if (flags.langpackGiven) {
        devhost::Langpack langpack;
        std::vector<std::string> warnings;
        if (!devhost::ReadLangpack(flags.langpack, run->codePage, &langpack, &warnings, &error)) {
            Say(error);
            return ExitFailed;
        }
        for (const std::string& w : warnings)
            if (!Quiet())
                Say(w);
        host.translations = langpack.translations;
    }
    return GoOn;
}

// The command itself: on the profile alone, or through the plug-in loaded
// as the messenger loads it.
int RunCommand(Host& host, RunContext* run)
{
    const Flags& flags = run->flags;
    const CommandRow& row = *run->row;
    std::vector<std::string> madePaths;
    if (run->request.fromStandardInput)
        madePaths.push_back(run->request.file);
    if (run->request.toStandardOutput)
        madePaths.push_back(row.name == std::string("convert") ? run->request.target : run->request.file);
    MadePaths stored(run->store.get(), madePaths);
    host.SetPersistence(&stored);
    Session session(host, *run->store);
    if (!row.loadsPlugin)
        return session.CloseProfile(row.run(&session, flags, run->request));
    if (flags.dryRun)
        host.SetPersistence(nullptr);
    // Not stored: the code page of this run's files lives in memory only.
    if (flags.fileCodePage >= 0)
        host.Set(nullptr, ModuleName, FileCodePageSetting,
                 devhost::Value{DbvtDword, static_cast<DWORD>(flags.fileCodePage), {}}, false);
    if (row.beforePlugin != nullptr)
        row.beforePlugin(run->request, run->codePage);
    session.WatchBoxes(!run->request.toStandardOutput);
    if (flags.dryRun)
        session.SummarizeAsDryRun();
    if (flags.quiet)
        session.BeQuiet();
    else if (!flags.json)
        session.ShowProgress();
    session.Start(run->profilePath, run->readOnly, row.startsMessenger);
    int result = session.End(row.run(&session, flags, run->request));
    if (flags.dryRun && !flags.quiet)
        Say("dry run: nothing was stored, the profile is as it was");
    return result;
}

}  // namespace

int Run(int argc, char** argv)
{
    RunContext run;
    Host& host = Host::Get();
    int result = ReadCommandLine(argc, argv, &run);
    if (result == GoOn)
        result = ChooseProfile(&run);
    if (result == GoOn)
        result = LoadProfile(host, &run);
    if (result == GoOn)
        result = PrepareRun(host, &run);
    if (result == GoOn) {
        result = RunCommand(host, &run);
        const std::string note = run.before.Finish();
        if (!note.empty())
            Say("warning: " + note);
    }
    return result;
}

}  // namespace quorbel_cli
