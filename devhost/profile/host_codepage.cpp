// A profile's code page kept among its settings, and its change.
#include "devhost/profile/host_codepage.h"

#include "devhost/text/user_codepage.h"

namespace devhost::profile {

namespace {

bool HasHighBytes(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// The texts whose reading depends on the code page: how many, and the
// first one by module, setting and contact, into change.
void FindHighTexts(const Host& host, SettingFilter fileNames, CodePageChange* change)
{
    // The contacts first, so that the example is a nickname rather than a
    // group entry with its flags byte.
    std::vector<HANDLE> owners = host.Contacts();
    owners.push_back(nullptr);
    for (HANDLE h : owners)
        host.ForEachSetting(h, [&](const SettingView& v) {
            if (v.type != DbvtText || !HasHighBytes(v.text) ||
                (fileNames != nullptr && fileNames(h == nullptr, v.module, v.setting)))
                return;
            if (change->changedTexts++ == 0) {
                change->firstName = std::string(v.module) + "/" + v.setting +
                                    (h == nullptr ? " of the global settings"
                                                  : " of contact " + std::to_string(Host::IdOf(h)));
                change->firstBytes = v.text;
            }
        });
}

}  // namespace

bool SettingCodePage(const Host& host, int* cp, std::string* error)
{
    auto v = host.Find(nullptr, CodePageModule, CodePageSetting);
    if (!v) {
        *cp = DefaultCodePage;
        return true;
    }
    int stored = v->type == DbvtText ? 0 : static_cast<int>(v->number);
    if (v->type == DbvtText || !CodePageUsable(stored)) {
        *error = std::string("the profile's code page (") + CodePageModule + "/" + CodePageSetting + " = " +
                 (v->type == DbvtText ? "a text" : std::to_string(v->number)) +
                 ") cannot be used; set one with 'quorbel codepage CP' or give --codepage CP";
        return false;
    }
    *cp = stored;
    return true;
}

CodePageChange ChangeSettingCodePage(Host& host, int to, bool force, SettingFilter fileNames)
{
    CodePageChange change;
    std::string error;
    // An unusable code page is replaced as it is: its texts read as nothing now.
    const bool readable = SettingCodePage(host, &change.from, &error);
    if (readable && to == change.from) {
        change.outcome = CodePageChange::Outcome::Already;
        return change;
    }
    if (readable)
        FindHighTexts(host, fileNames, &change);
    if (change.changedTexts > 0 && !force) {
        change.outcome = CodePageChange::Outcome::Refused;
        return change;
    }
    host.SetDword(nullptr, CodePageModule, CodePageSetting, static_cast<DWORD>(to));
    change.outcome = CodePageChange::Outcome::Changed;
    return change;
}

}  // namespace devhost::profile
