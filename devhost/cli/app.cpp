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
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/commands.h"
#include "devhost/cli/messenger_codepage.h"
#include "devhost/cli/output.h"
#include "devhost/cli/profile_access.h"
#include "devhost/cli/profile_codepage.h"
#include "devhost/cli/session.h"
#include "devhost/cli/streams.h"
#include "devhost/codepage.h"
#include "devhost/host.h"
#include "devhost/langpack.h"
#include "host/names.h"
#include "settings/settings.h"

namespace quorbel_cli {

namespace {

using devhost::Host;
using devhost::Value;

// The messenger's profile names no code page: it is read in the run's, else
// in the one quorbel keeps for it.
int MessengerCodePage(const Command& cmd, const std::string& profilePath)
{
    return cmd.codePage != 0 ? cmd.codePage : MessengerProfileCodePage(profilePath);
}

// Puts files of spool in place of "-": standard input read into one for the
// file a command reads, and one for the file it writes, which goes to
// standard output when the command is done.
bool SpoolStandardStreams(const std::string& command, Request* r, Spool* spool, std::string* error)
{
    bool reads = command == "import" || command == "convert";
    if (reads && r->file == StandardStreamName) {
        r->file = spool->Path("standard-input", error);
        if (r->file.empty() || !SaveStandardInput(r->file, error))
            return false;
        r->fromStandardInput = true;
    }
    std::string* written = command == "export" ? &r->file : command == "convert" ? &r->target : nullptr;
    if (written != nullptr && *written == StandardStreamName) {
        *written = spool->Path("standard-output", error);
        if (written->empty())
            return false;
        r->toStandardOutput = true;
    }
    return true;
}

}  // namespace

int Run(int argc, char** argv)
{
    Command cmd;
    std::string error;
    if (!ParseArguments(argc, argv, &cmd, &error))
        return Usage(error);
    if (cmd.help) {
        PrintHelp();
        return ExitSuccess;
    }
    if (cmd.version)
        return PrintVersion();
    SetQuiet(cmd.quiet);
    if (cmd.words.empty())
        return Usage("no command given");
    const std::string& name = cmd.words[0];
    const CommandRow* row = FindCommand(name);
    if (row == nullptr)
        return Usage("unknown command \"" + name + "\"");
    Request request;
    request.words.assign(cmd.words.begin() + 1, cmd.words.end());
    if (row->profile == ProfileUse::None)
        return row->run(nullptr, cmd, request);
    if (!CommandTakes(*row, cmd, &error))
        return Usage(error);

    // Everything the command line says is checked before the profile is opened.
    if (row->parse != nullptr && !row->parse(cmd, &request, &error))
        return Usage(error);
    Spool spool;
    if (!SpoolStandardStreams(name, &request, &spool, &error)) {
        Say(error);
        return ExitFailed;
    }
    int busyMs;
    if (!BusyTimeout(&busyMs, &error))
        return Usage(error);
    if (row->check != nullptr) {
        int refused = row->check(request);
        if (refused >= 0)
            return refused;
    }
    // A conversion runs on a profile of its own that lives in memory only,
    // and so does a dry run where there is no profile yet: the user's
    // profile is not even made. Neither may write over it.
    std::string profilePath = cmd.profile;
    bool useProfile = row->profile == ProfileUse::User;
    if (!cmd.profileGiven) {
        profilePath = DefaultProfilePath();
        if (useProfile && profilePath.empty()) {
            Say("neither XDG_DATA_HOME nor HOME is set: name the profile with --profile PATH");
            return ExitFailed;
        }
    }
    struct stat profileStat;
    if (cmd.dryRun && stat(profilePath.c_str(), &profileStat) != 0 && errno == ENOENT)
        useProfile = false;
    if (useProfile && !cmd.profileGiven && !MakeFolders(FolderOf(profilePath), &error)) {
        Say(error);
        return ExitFailed;
    }
    if (row->refuse != nullptr && !profilePath.empty()) {
        int refused = row->refuse(profilePath, request);
        if (refused >= 0)
            return refused;
    }
    std::unique_ptr<devhost::profile::ProfileStore> store;
    bool readOnly = false;
    if (useProfile) {
        store = OpenProfile(profilePath, busyMs, MessengerCodePage(cmd, profilePath), !request.changes, name,
                            &readOnly, &error);
        if (store == nullptr) {
            Say(error);
            return ExitFailed;
        }
    }

    Host& host = Host::Get();
    host.Reset();
    if (store != nullptr && !store->LoadInto(host, &error)) {
        Say(error);
        return ExitFailed;
    }
    if (store != nullptr && !Quiet()) {
        // The first few say what kind of texts they are; the count says the rest.
        constexpr size_t ShownWarnings = 8;
        const std::vector<std::string>& warnings = store->Warnings();
        for (size_t i = 0; i < warnings.size() && i < ShownWarnings; ++i)
            Say("warning: " + warnings[i]);
        if (warnings.size() > ShownWarnings)
            Say("warning: and " + std::to_string(warnings.size() - ShownWarnings) + " more such texts");
    }
    Session session(host, store.get());
    int codePage = cmd.codePage;
    if (store != nullptr && store->IsMessengerProfile())
        codePage = MessengerCodePage(cmd, profilePath);
    if ((row->takes & TakesRunCodePage) != 0) {
        if (codePage == 0 && !ProfileCodePage(host, &codePage, &error)) {
            Say(error);
            return ExitFailed;
        }
        SetRunCodePage(codePage);
        if (row->prepare != nullptr && !row->prepare(&request, codePage, &error))
            return Usage(error);
    }
    if (cmd.langpackGiven && (row->takes & TakesRunCodePage) != 0) {
        devhost::Langpack langpack;
        std::vector<std::string> warnings;
        if (!devhost::ReadLangpack(cmd.langpack, codePage, &langpack, &warnings, &error)) {
            Say(error);
            return ExitFailed;
        }
        for (const std::string& w : warnings)
            if (!Quiet())
                Say(w);
        host.translations = langpack.translations;
    }
    if (!row->loadsPlugin)
        return session.CloseProfile(row->run(&session, cmd, request));
    if (cmd.dryRun)
        host.SetPersistence(nullptr);
    if (row->beforePlugin != nullptr)
        row->beforePlugin(request, codePage);
    session.WatchBoxes(!request.toStandardOutput);
    if (cmd.dryRun)
        session.SummarizeAsDryRun();
    if (cmd.quiet)
        session.BeQuiet();
    else if (!cmd.json)
        session.ShowProgress();
    session.Start(profilePath, readOnly, row->startsMessenger);
    int result = session.End(row->run(&session, cmd, request));
    if (cmd.dryRun && !cmd.quiet)
        Say("dry run: nothing was stored, the profile is as it was");
    return result;
}

}  // namespace quorbel_cli
