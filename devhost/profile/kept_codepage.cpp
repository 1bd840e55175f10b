// The code pages of messenger's profiles, in quorbel's own configuration:
// one line per profile, the code page, a tab, the profile's full path.
#include "devhost/profile/kept_codepage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "devhost/profile/config_file.h"
#include "devhost/profile/paths.h"
#include "devhost/text/user_codepage.h"
#include "host/names.h"

namespace devhost::profile {

namespace {

// The profile's path as the file keeps it: whole, links resolved.
std::string Key(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return ec ? path : full.string();
}

// Whether line is the one kept for the profile whose key is key; then the
// text of its code page in *codePage, when given.
bool IsLineOf(const std::string& line, const std::string& key, std::string* codePage = nullptr)
{
    size_t tab = line.find('\t');
    if (tab == std::string::npos || line.compare(tab + 1, std::string::npos, key) != 0)
        return false;
    if (codePage != nullptr)
        *codePage = line.substr(0, tab);
    return true;
}

}  // namespace

std::string KeptCodePagesPath()
{
    const std::string base = UserFolder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? "" : base + "/quorbel/messenger-codepages";
}

int KeptCodePage(const std::string& path)
{
    std::ifstream in(KeptCodePagesPath());
    const std::string key = Key(path);
    std::string line, codePage;
    while (std::getline(in, line))
        if (IsLineOf(line, key, &codePage) && CodePageUsable(atoi(codePage.c_str())))
            return atoi(codePage.c_str());
    return DefaultCodePage;
}

bool CodePageKept(const std::string& path)
{
    std::ifstream in(KeptCodePagesPath());
    const std::string key = Key(path);
    std::string line;
    while (std::getline(in, line))
        if (IsLineOf(line, key))
            return true;
    return false;
}

bool KeepCodePage(const std::string& path, int to, std::string* error)
{
    const std::string file = KeptCodePagesPath();
    if (file.empty()) {
        *error = "neither XDG_CONFIG_HOME nor HOME is set, so the code page cannot be kept: give --codepage " +
                 std::to_string(to) + " with each command";
        return false;
    }
    // Every other profile's line stays; this one's is replaced. The default
    // is kept too: the profile's code page was set.
    const std::string key = Key(path);
    const bool kept = RewriteConfigFile(file, [&](const std::string& held) {
        std::ostringstream lines;
        std::istringstream in(held);
        std::string line;
        while (std::getline(in, line))
            if (!IsLineOf(line, key))
                lines << line << '\n';
        lines << to << '\t' << key << '\n';
        return lines.str();
    });
    if (!kept) {
        *error = "cannot keep the code page in " + file + "; give --codepage " + std::to_string(to) +
                 " with each command instead";
        return false;
    }
    return true;
}

std::string KeepCodePageHint(const Host& host, const std::string& path, bool unheld)
{
    if (CodePageKept(path))
        return "";
    auto high = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    };
    bool beyondAscii = unheld;
    for (const std::string& g : host.Groups())
        beyondAscii = beyondAscii || high(g);
    // The names resolved once; the first text beyond ASCII answers.
    const uint32_t keys[] = {host.SettingKey(ClistModule, MyHandleSetting), host.SettingKey(ClistModule, GroupSetting)};
    for (HANDLE h : host.Contacts()) {
        for (uint32_t key : keys) {
            if (beyondAscii)
                break;
            auto v = host.FindKey(h, key);
            beyondAscii = v && v->type == DbvtText && high(v->text);
        }
    }
    return KeepCodePageHint(path, beyondAscii);
}

std::string KeepCodePageHint(const std::string& path, bool beyondAscii)
{
    if (!beyondAscii || CodePageKept(path))
        return "";
    return "the names and groups of " + path + " hold letters outside ASCII, read here in code page " +
           std::to_string(DefaultCodePage) + " since none was set for this profile; if they read wrongly, set the "
           "one the messenger runs in, once: quorbel --profile " + path + " codepage 1251 (for Cyrillic)";
}

}  // namespace devhost::profile
