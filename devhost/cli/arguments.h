// The command line's options, before the command is looked at, and what it
// says of itself: usage errors, --help, --version.
#pragma once

#include <string>
#include <vector>

namespace quorbel_cli {

// The options a run was given, as the flag table reads them, and the words
// that are not options: the command and its words.
struct Flags {
    std::string profile;
    bool profileGiven = false;
    std::string langpack;
    bool langpackGiven = false;
    bool json = false;
    int format = -1;             // 0 CLB, 1 CDB: "FormatGSICQ" for this export only
    int codePage = 0;            // --codepage: this run's code page; 0 when not given
    bool dryRun = false;         // import --dry-run
    bool force = false;          // codepage --force
    bool quiet = false;          // --quiet: errors only
    bool help = false, version = false;
    std::vector<std::string> words;   // the command and its words, in order
};

// Reads the options wherever they stand; every other word goes to words.
// False, with error set, for an option that is unknown or lacks its value.
bool ParseArguments(int argc, char** argv, Flags* c, std::string* error);

// Says message and where help is; returns ExitUsage.
int Usage(const std::string& message);

// `quorbel --help` on standard output.
void PrintHelp();

// `quorbel --version`: the program's version, then the plug-in's from its
// information record. Returns the exit status.
int PrintVersion();

}  // namespace quorbel_cli
