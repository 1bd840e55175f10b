// The stand-in's other services: the language pack, contacts' display
// names, skin icons, the main menu, the options pages and the updater.
#include "devhost/core/host.h"

#include <cstdio>

#include "devhost/core/dialog_texts.h"
#include "devhost/text/system_conversion.h"
#include "host/names.h"

namespace devhost {

namespace {

Host& H() { return Host::Get(); }

INT_PTR TranslateString(WPARAM, LPARAM l)
{
    const char* text = reinterpret_cast<const char*>(l);
    if (text == nullptr)
        return 0;
    return reinterpret_cast<INT_PTR>(H().Translation(text));
}

// Turns the texts of the dialog's controls, as the messenger does: every
// control but those listed (a zero ends the list) and the edit fields, whose
// text is the user's.
INT_PTR TranslateDialog(WPARAM, LPARAM l)
{
    const LANGPACKTRANSLATEDIALOG* record = reinterpret_cast<const LANGPACKTRANSLATEDIALOG*>(l);
    H().dialogTranslations.push_back(*record);
    for (const DialogText& control : DialogTexts(record->dialog)) {
        bool ignored = false;
        for (const int* id = record->ignoreControls; id != nullptr && *id != 0; ++id)
            ignored = ignored || *id == control.id;
        if (ignored || control.text.empty())
            continue;
        const char* translated = H().Translation(control.text.c_str());
        if (control.text != translated)
            SetDlgItemTextA(record->dialog, control.id, translated);
    }
    return 0;
}

INT_PTR DisplayName(WPARAM w, LPARAM l) { return H().DisplayNameService(w, l); }
INT_PTR VersionText(WPARAM w, LPARAM l) { return H().VersionTextService(w, l); }

INT_PTR LoadSkinIcon(WPARAM w, LPARAM)
{
    H().iconLoads.push_back(w);
    return static_cast<INT_PTR>(0x5000 + w);
}

INT_PTR AddMainMenuItem(WPARAM, LPARAM l)
{
    const CLISTMENUITEM* item = reinterpret_cast<const CLISTMENUITEM*>(l);
    MenuItemSeen seen{*item, item->text ? item->text : "", item->service ? item->service : ""};
    H().menuItems.push_back(seen);
    return 0;
}

INT_PTR AddOptionsPage(WPARAM w, LPARAM l)
{
    const OPTIONSDIALOGPAGE* page = reinterpret_cast<const OPTIONSDIALOGPAGE*>(l);
    PageSeen seen{w, page, *page, page->title ? page->title : "", page->group ? page->group : ""};
    H().pages.push_back(seen);
    return 0;
}

std::string TextOr(const char* s) { return s ? s : ""; }

INT_PTR UpdaterRegister(WPARAM, LPARAM l)
{
    const UPDATERRECORD* r = reinterpret_cast<const UPDATERRECORD*>(l);
    UpdaterSeen seen{*r, TextOr(r->componentName), TextOr(r->betaVersionUrl),
                     TextOr(r->betaVersionPrefix), TextOr(r->betaDownloadUrl),
                     TextOr(r->currentVersion), TextOr(r->betaChangelogUrl)};
    H().updaterRegistrations.push_back(seen);
    return 0;
}

}  // namespace

void Host::CreateOtherServices()
{
    CreateService(SvcTranslateString, TranslateString);
    CreateService(SvcTranslateDialog, TranslateDialog);
    CreateService(SvcGetContactDisplayName, DisplayName);
    CreateService(SvcGetVersionText, VersionText);
    CreateService(SvcLoadSkinIcon, LoadSkinIcon);
    CreateService(SvcAddMainMenuItem, AddMainMenuItem);
    CreateService(SvcAddOptionsPage, AddOptionsPage);
}

const char* Host::Translation(const char* english)
{
    textsLookedUp.insert(english);
    auto it = translations.find(english);
    return it == translations.end() ? english : it->second.c_str();
}

void Host::ProvideUpdater()
{
    CreateService(SvcUpdaterRegister, UpdaterRegister);
}

// As the messenger names a contact: the name the user gave it, else the
// nickname its protocol keeps (measured on the messenger: an ICQ contact
// with ICQ/Nick alone); null for a contact with neither, where the messenger
// gives a text of its own, "'(Unknown Contact)'", that the plug-in's own
// fallback stands in for here. With the flag DisplayNameUnicode in flags the
// name comes in 16-bit characters, else as an ANSI text.
INT_PTR Host::DisplayNameService(WPARAM w, LPARAM flags)
{
    HANDLE contact = reinterpret_cast<HANDLE>(w);
    const SettingEntry* v = EntryOf(contact, ClistModule, MyHandleSetting);
    if (v == nullptr || !IsTextType(v->type)) {
        std::optional<Value> protocol = Find(contact, ProtocolModule, ProtocolSetting);
        v = protocol && protocol->type == DbvtText ? EntryOf(contact, protocol->text.c_str(), NickSetting) : nullptr;
        if (v != nullptr && (!IsTextType(v->type) || ListOf(contact)->Text(*v).empty()))
            v = nullptr;
    }
    if (v == nullptr)
        return 0;
    if ((flags & DisplayNameUnicode) != 0) {
        std::string_view text = ListOf(contact)->Text(*v);
        std::string utf8 = v->type == DbvtUtf8 ? std::string(text) : Utf8OfAnsi(std::string(text), codePage_);
        // Two NULs end the 16-bit text.
        displayName_ = Utf16OfUtf8(utf8);
        displayName_.append(2, '\0');
        return reinterpret_cast<INT_PTR>(displayName_.data());
    }
    // An ANSI text, as the messenger gives it to an ANSI plug-in: with
    // look-alike letters for what the code page lacks.
    std::string_view text = ListOf(contact)->Text(*v);
    displayName_ = v->type == DbvtUtf8 ? AnsiLookAlikeOfUtf8(std::string(text), codePage_) : std::string(text);
    return reinterpret_cast<INT_PTR>(displayName_.c_str());
}

// The messenger's version text, which says whether it is a Unicode core: a
// buffer of w bytes at l, cut to fit; 1 for no buffer.
INT_PTR Host::VersionTextService(WPARAM w, LPARAM l)
{
    char* out = reinterpret_cast<char*>(l);
    if (out == nullptr || w == 0)
        return 1;
    snprintf(out, w, "%s", unicodeCore_ ? "0.9.37 Unicode" : "0.9.37");
    return 0;
}

}  // namespace devhost
