// `quorbel options`: the plug-in's nine options, shown and stored as its
// options page shows and stores them.
#pragma once

#include <string>
#include <vector>

#include "devhost/cli/option_list.h"
#include "devhost/core/host.h"

namespace quorbel_cli {

// What the page's path fields hold, without the NUL.
constexpr size_t MaxOptionPathChars = OptionPathSize - 1;

struct OptionValue {
    bool set = false;            // stored in the profile, with a usable type
    int on = 0;
    std::string path;
};

// One NAME=VALUE of the command line.
struct Assignment {
    const OptionEntry* entry;
    int on = 0;
    std::string path;            // absolute, or empty
    std::string given;           // the path as the command line gave it
};

// The option named name, in any case; null when there is none.
const OptionEntry* FindOption(const std::string& name);

// An option as the plug-in reads it: a switch by the plug-in's own rule, a
// path only when it is a text.
OptionValue CurrentOption(devhost::Host& host, const OptionEntry& entry);

// Reads NAME=VALUE words; FileCodePage=N, which the page stores apart from
// the nine, goes to *fileCodePage. False, with error set, at the first that
// names no option or holds a value the option cannot take.
bool ParseAssignments(const std::vector<std::string>& words, std::vector<Assignment>* out, int* fileCodePage,
                      std::string* error);

// The code page of the CLB and CDB files ("FileCodePage"): 0, or one this
// system converts (65001 for UTF-8). False, with error set, for another.
bool ParseFileCodePage(const std::string& text, int* cp, std::string* error);
// Stores it as the options page does.
void StoreFileCodePage(devhost::Host& host, int cp);

// Stores all nine, the unchanged ones as they read now, as Apply does.
// windowsPathsAsGiven: the profile is the messenger's, whose paths are those
// of the Windows system it runs on; a path in that form is stored as given.
void ApplyOptions(devhost::Host& host, const std::vector<Assignment>& changes, bool windowsPathsAsGiven = false);

// Prints the ten with their values and defaults: the nine and FileCodePage;
// returns the exit status.
int ShowOptions(devhost::Host& host, bool json);

}  // namespace quorbel_cli
