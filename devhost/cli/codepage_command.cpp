// The codepage command's words.
#include "devhost/cli/codepage_command.h"

#include <cstdio>

#include "devhost/cli/exit_codes.h"
#include "devhost/cli/option_list.h"
#include "devhost/cli/output.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/text.h"
#include "host/names.h"

namespace quorbel_cli {

namespace {

using devhost::profile::CodePageChange;

// The paths of the plug-in's options are the file system's names, which the
// command line neither converts nor reads in the code page.
bool IsFileName(bool global, const std::string& module, const std::string& setting)
{
    // A setting that is not global, or that belongs to another module, is never taken for a path,
    // even when its name matches one of the options.
    if (!global || module != ModuleName)
        return false;
    for (const OptionEntry& option : OptionTable)
        if (option.path && setting == option.name)
            return true;
    return false;
}

}  // namespace

// The store decides whether the change may happen; this function only turns its answer into words
// and an exit status. Asking for the code page already in use counts as success, so repeating the
// command is harmless.
int RunCodePageCommand(devhost::Host& host, devhost::profile::ProfileStore& store, int to, bool force)
{
    std::string error;
    if (to <= 0) {
        int current = devhost::DefaultCodePage;
        if (!store.TextsCodePage(host, &current, &error)) {
            fprintf(stderr, "quorbel: %s\n", error.c_str());
            return ExitFailed;
        }
        // The number stands alone on standard output, so a script can read it as it is.
        printf("%d\n", current);
        return ExitSuccess;
    }
    const CodePageChange change = store.ChangeCodePage(host, to, force, IsFileName);
    const std::string name = devhost::CodePageName(to);
    switch (change.outcome) {
    case CodePageChange::Outcome::Failed:
        Say(change.error);
        return ExitFailed;
    case CodePageChange::Outcome::Already:
        printf("The profile's code page is %d (%s) already.\n", to, name.c_str());
        return ExitSuccess;
    case CodePageChange::Outcome::Refused:
    case CodePageChange::Outcome::Changed:
        break;
    }
    // Here the profile itself does not record the code page, so this returns before the closing
    // message, which would say that it does.
    if (!change.keptIn.empty()) {
        printf("quorbel reads the profile in code page %d (%s) from now on; it keeps that in %s, not in the profile.\n",
               to, name.c_str(), change.keptIn.c_str());
        return ExitSuccess;
    }
    // The exit for a refusal lies inside this block, so a Refused outcome has to come with
    // changedTexts above 0 and an empty keptIn.
    if (change.changedTexts > 0) {
        // Both readings are decoded from the same printable bytes, so they differ by code page
        // alone: byte 0xE9 is "é" in 1252 and "й" in 1251. Bytes that a code page leaves undefined
        // show as escapes.
        const std::string shown = Printable(change.firstBytes);
        const std::string after = devhost::DecodeCodePage(shown, to, devhost::UndefinedByte::Escape);
        const std::string what = std::to_string(change.changedTexts) + (change.changedTexts == 1 ? " text" : " texts") +
                                 " with bytes of 0x80 and above";
        if (change.outcome == CodePageChange::Outcome::Refused) {
            const std::string before = devhost::DecodeCodePage(shown, change.from, devhost::UndefinedByte::Escape);
            // The message holds text from the profile, so it is passed as an argument of "%s"; as
            // the format itself, a percent sign in a nickname would be read as a conversion.
            fprintf(stderr, "%s",
                    ToTerminal("quorbel: the code page stays " + std::to_string(change.from) + " (" +
                               devhost::CodePageName(change.from) + "): the profile holds " + what +
                               ", which would read differently in " + name + " (" + change.firstName + " reads \"" +
                               before + "\" now, and would read \"" + after + "\").\n"
                               "To change it all the same, give 'quorbel codepage --force " + std::to_string(to) +
                               "': the bytes stay as they are, only their reading changes.\n")
                        .c_str());
            return ExitFailed;
        }
        fprintf(stderr, "%s",
                ToTerminal("quorbel: the " + what + " keep their bytes and now read as " + name + " (" +
                           change.firstName + ": \"" + after + "\")\n")
                    .c_str());
    }
    printf("The profile's code page is now %d (%s).\n", to, name.c_str());
    return ExitSuccess;
}

}  // namespace quorbel_cli
