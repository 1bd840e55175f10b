// The options of the command line, its usage errors, help and version.
#include "devhost/cli/arguments.h"

#include <cstdio>

#include "devhost/cli/exit_codes.h"
#include "devhost/cli/flag_table.h"
#include "devhost/cli/output.h"
#include "devhost/cli/usage.h"
#include "devhost/core/plugin_loader.h"
#include "plugin/exports.h"
#include "plugin/info.h"

namespace quorbel_cli {

// Goes through argv once and stops at the first mistake, so on false c may already hold the
// options applied before it. The row from FindFlag decides whether a value is needed, and its
// apply stores it.
bool ParseArguments(int argc, char** argv, Flags* c, std::string* error)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" is too short to be an option and stays a word, so it can stand for a standard
        // stream.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            c->words.push_back(a);
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        size_t eq = a.find('=');
        // Only the first "=" splits: "--profile=a=b" gives the value "a=b", and "--profile=" an
        // empty value that still counts as given.
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        const FlagRow* row = FindFlag(name);
        if (row == nullptr) {
            *error = "unknown option " + name;
            return false;
        }
        // A row without apply ends the options: later arguments become words even if they start
        // with "-".
        if (row->apply == nullptr) {
            optionsEnded = true;
            continue;
        }
        if (row->value != nullptr && !hasValue) {
            if (i + 1 >= argc) {
                *error = name + " needs " + row->value;
                return false;
            }
            // Taken as it stands, even with a leading "-"; the increment keeps the loop from
            // reading it again.
            value = argv[++i];
        } else if (row->value == nullptr && hasValue) {
            *error = "the option " + name + " takes no value";
            return false;
        }
        if (!row->apply(c, name, value, error))
            return false;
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
    const PLUGININFO* info = MirandaPluginInfo(devhost::HostVersion);
    if (info != nullptr) {
        // Reuses the buffer, so the program's version must be printed before this.
        FormatVersionText(info->version, version);
        printf("plug-in %s %s\n", info->shortName ? info->shortName : "?", version);
    }
    return ExitSuccess;
}

}  // namespace quorbel_cli
