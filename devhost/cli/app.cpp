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
#include "devhost/cli/codepage.h"
#include "devhost/cli/commands.h"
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

// A CLB file that starts with a UTF-8 byte-order mark was saved by a text
// editor as UTF-8: the plug-in passes over the mark and imports its bytes
// as they are, which a profile of an ANSI code page reads as other letters.
void WarnOfUtf8File(const std::string& file, const std::string& given, int codePage)
{
    FILE* f = fopen(file.c_str(), "rb");
    if (f == nullptr)
        return;
    unsigned char head[3] = {};
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    if (n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF && codePage != devhost::CodePageUtf8 &&
        !Quiet())
        Say("warning: " + given + " is UTF-8 (it starts with a byte-order mark), but the profile's code page is " +
            std::to_string(codePage) + " (" + CodePageName(codePage) +
            "): its letters outside ASCII are stored as they are and will read wrongly");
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
    std::unique_ptr<devhost::profile::Store> store;
    bool readOnly = false;
    if (useProfile) {
        store = OpenProfile(profilePath, busyMs, !request.changes, name, &readOnly, &error);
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
    Session session(host, store.get());
    int codePage = cmd.codePage;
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
    if ((name == "import" || name == "convert") && !request.words.empty())
        WarnOfUtf8File(request.file, request.words[0], codePage);
    session.WatchBoxes(!request.toStandardOutput);
    if (cmd.dryRun)
        session.SummarizeAsDryRun();
    if (cmd.quiet)
        session.BeQuiet();
    else if (!cmd.json)
        session.ShowProgress();
    // Only start is the messenger's start; the other commands are run on a
    // messenger that is already up.
    session.Start(profilePath, readOnly, name == "start");
    int result = session.End(row->run(&session, cmd, request));
    if (cmd.dryRun && !cmd.quiet)
        Say("dry run: nothing was stored, the profile is as it was");
    return result;
}

}  // namespace quorbel_cli
