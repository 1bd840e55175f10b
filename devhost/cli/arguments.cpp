// The options of the command line, its usage errors, help and version.
#include "devhost/cli/arguments.h"

#include <cstdio>

#include "devhost/cli/app.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/output.h"
#include "devhost/cli/session.h"
#include "devhost/cli/usage.h"
#include "plugin/exports.h"
#include "plugin/info.h"

namespace quorbel_cli {

bool ParseArguments(int argc, char** argv, Command* c, std::string* error)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            c->words.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        if (name == "--codepage") {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    *error = "--codepage needs a code page";
                    return false;
                }
                value = argv[++i];
            }
            if (!ParseCodePage(value, &c->codePage, error))
                return false;
            continue;
        }
        if (name == "--profile" || name == "--langpack") {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    *error = name + " needs a file name";
                    return false;
                }
                value = argv[++i];
            }
            if (value.empty()) {
                *error = name + " needs a file name";
                return false;
            }
            if (name == "--profile") {
                c->profile = value;
                c->profileGiven = true;
            } else {
                c->langpack = value;
                c->langpackGiven = true;
            }
            continue;
        }
        if (hasValue) {
            *error = "the option " + name + " takes no value";
            return false;
        }
        if (a == "--json")
            c->json = true;
        else if (a == "--dry-run")
            c->dryRun = true;
        else if (a == "--force")
            c->force = true;
        else if (a == "-q" || a == "--quiet")
            c->quiet = true;
        else if (a == "--clb" || a == "--cdb") {
            int format = a == "--cdb" ? 1 : 0;
            if (c->format >= 0 && c->format != format) {
                *error = "--clb and --cdb cannot be given together";
                return false;
            }
            c->format = format;
        } else if (a == "-h" || a == "--help")
            c->help = true;
        else if (a == "-V" || a == "--version")
            c->version = true;
        else {
            *error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

int Usage(const std::string& message)
{
    Say(message);
    fprintf(stderr, "Try 'quorbel --help' for more information.\n");
    return ExitUsage;
}

void PrintHelp()
{
    fputs(HelpText().c_str(), stdout);
}

int PrintVersion()
{
    // The program and the plug-in it links carry the same version.
    char version[VersionTextSize];
    FormatVersionText(PluginVersion, version);
    printf("quorbel %s\n", version);
    const PLUGININFO* info = MirandaPluginInfo(HostVersion);
    if (info != nullptr) {
        FormatVersionText(info->version, version);
        printf("plug-in %s %s\n", info->shortName ? info->shortName : "?", version);
    }
    return ExitSuccess;
}

}  // namespace quorbel_cli
