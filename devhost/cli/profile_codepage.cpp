// The profile's code page and the command that shows or changes it.
#include "devhost/cli/profile_codepage.h"

#include <cstdio>

#include "devhost/cli/app.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/option_list.h"
#include "devhost/cli/text.h"
#include "host/names.h"

namespace quorbel_cli {

namespace {

using devhost::Host;
using devhost::Value;

bool HasHighBytes(std::string_view text)
{
    // The cast matters where char is signed: there a byte such as 0xE9 is negative and would never
    // compare as 0x80 or more.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// The paths of the plug-in's options are the file system's names, which the
// command line neither converts nor reads in the code page.
bool IsFileName(HANDLE owner, const std::string& module, const std::string& setting)
{
    // Only the null contact's settings under the plug-in's module can be option paths; a contact's
    // setting of the same name is still counted as a text.
    if (owner != nullptr || module != ModuleName)
        return false;
    for (const OptionEntry& option : OptionTable)
        if (option.path && setting == option.name)
            return true;
    return false;
}

// The texts whose reading depends on the code page: how many, and the first
// one by module, setting and contact, for the message.
struct HighTexts {
    // Counts every text found, while the two strings below describe only the first.
    int count = 0;
    std::string firstName;
    std::string firstBytes;
};

HighTexts FindHighTexts(const Host& host)
{
    HighTexts found;
    // The contacts first, so that the example is a nickname rather than a
    // group entry with its flags byte.
    std::vector<HANDLE> owners = host.Contacts();
    // The null contact stands for the global settings and is searched last.
    owners.push_back(nullptr);
    for (HANDLE h : owners)
        host.ForEachSetting(h, [&](const devhost::SettingView& v) {
            if (v.type != DbvtText || !HasHighBytes(v.text) || IsFileName(h, v.module, v.setting))
                return;
            // The count is tested before it goes up, so only the first match fills in the example
            // and later ones just add to the number.
            if (found.count++ == 0) {
                found.firstName = std::string(v.module) + "/" + v.setting +
                                  (h == nullptr ? " of the global settings"
                                                : " of contact " + std::to_string(Host::IdOf(h)));
                found.firstBytes = v.text;
            }
        });
    return found;
}

}  // namespace

// On false *cp is left as it was, so a caller that goes on after a failure is working with its own
// starting value.
bool ProfileCodePage(const Host& host, int* cp, std::string* error)
{
    auto v = host.Find(nullptr, CodePageModule, CodePageSetting);
    if (!v) {
        *cp = devhost::DefaultCodePage;
        return true;
    }
    // A text has no number to read, so 0 stands in for it. The next test checks the type again,
    // and so does not depend on what CodePageUsable says of 0.
    int stored = v->type == DbvtText ? 0 : static_cast<int>(v->number);
    if (v->type == DbvtText || !devhost::CodePageUsable(stored)) {
        *error = std::string("the profile's code page (") + CodePageModule + "/" + CodePageSetting + " = " +
                 (v->type == DbvtText ? "a text" : std::to_string(v->number)) +
                 ") cannot be used; set one with 'quorbel codepage CP' or give --codepage CP";
        return false;
    }
    *cp = stored;
    return true;
}

// to must already be a usable code page. It is stored without a check here, and ProfileCodePage
// would refuse an unusable one at the next read.
int RunCodePageCommand(Host& host, int to, bool force)
{
    int current = devhost::DefaultCodePage;
    std::string error;
    // A failure does not end the command yet: when a new code page is given, it can still replace
    // a stored value that cannot be used. The error is printed only when the code page was to be
    // shown.
    bool readable = ProfileCodePage(host, &current, &error);
    if (to <= 0) {
        if (!readable) {
            fprintf(stderr, "quorbel: %s\n", error.c_str());
            return ExitFailed;
        }
        printf("%d\n", current);
        return ExitSuccess;
    }
    // Without readable, current is only the default, and asking for that same number would leave
    // the unusable value in place. When the numbers do match, nothing is written.
    if (readable && to == current) {
        printf("The profile's code page is %d (%s) already.\n", to, devhost::CodePageName(to).c_str());
        return ExitSuccess;
    }
    HighTexts high = FindHighTexts(host);
    // When the stored code page cannot be used there is no present reading to compare with, so
    // neither the refusal nor the notice applies and the new number is simply stored.
    if (high.count > 0 && readable) {
        std::string before = devhost::DecodeCodePage(Printable(high.firstBytes), current, devhost::UndefinedByte::Escape);
        std::string after = devhost::DecodeCodePage(Printable(high.firstBytes), to, devhost::UndefinedByte::Escape);
        std::string what = std::to_string(high.count) + (high.count == 1 ? " text" : " texts") +
                           " with bytes of 0x80 and above";
        // Returning here comes before SetDword, so a refused change leaves the profile as it was.
        if (!force) {
            fprintf(stderr,
                    "%s",
                    ToTerminal("quorbel: the code page stays " + std::to_string(current) + " (" +
                               devhost::CodePageName(current) + "): the profile holds " + what + ", which would read "
                               "differently in " + devhost::CodePageName(to) + " (" + high.firstName + " reads \"" + before +
                               "\" now, and would read \"" + after + "\").\n"
                               "To change it all the same, give 'quorbel codepage --force " + std::to_string(to) +
                               "': the bytes stay as they are, only their reading changes.\n")
                        .c_str());
            return ExitFailed;
        }
        fprintf(stderr, "%s",
                ToTerminal("quorbel: the " + what + " keep their bytes and now read as " + devhost::CodePageName(to) + " (" +
                           high.firstName + ": \"" + after + "\")\n")
                    .c_str());
    }
    // This number is all that changes; no text is converted. A byte 0xE9 reads as é in 1252 and as
    // й in 1251, and going back to the earlier code page brings the earlier reading back.
    host.SetDword(nullptr, CodePageModule, CodePageSetting, static_cast<DWORD>(to));
    printf("The profile's code page is now %d (%s).\n", to, devhost::CodePageName(to).c_str());
    return ExitSuccess;
}

}  // namespace quorbel_cli
