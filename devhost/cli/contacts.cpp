// The contacts and groups of the profile, added and listed.
#include "devhost/cli/contacts.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "devhost/cli/exit_codes.h"
#include "devhost/cli/output.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/text.h"
#include "devhost/text/system_conversion.h"
#include "clb/record.h"
#include "host/names.h"

namespace quorbel_cli {

namespace {

using devhost::Host;
using devhost::Value;

// The limit is held against the text after its conversion, not against the UTF-8: a nickname of
// 200 Cyrillic letters is 400 bytes of UTF-8 but only 200 in code page 1251, and fits.
constexpr size_t MaxFieldChars = 255;        // the longest JID, nickname or group add stores, in bytes

// The cast matters: where char is signed, the bytes of a UTF-8 letter are negative and would count
// as below 0x20.
bool HasControlCharacters(const std::string& text)
{
    for (char ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return true;
    return false;
}

// Makes the group and every level above it exist, outermost level first,
// each at the first free number of the list, as the contact list does.
void CreateGroupPath(Host& host, const std::string& group)
{
    // For "Work\Team\Ops" the levels are "Work", "Work\Team" and then the whole name, which has no
    // backslash after it and so is added after the loop.
    std::vector<std::string> levels;
    for (size_t at = group.find('\\'); at != std::string::npos; at = group.find('\\', at + 1))
        levels.push_back(group.substr(0, at));
    levels.push_back(group);
    for (const std::string& level : levels) {
        bool found = false;
        // Whole paths are compared byte for byte, so "work" and "Work" are two groups. A level
        // that is already there is left as it is.
        for (const std::string& g : host.Groups())
            found = found || g == level;
        if (!found)
            host.AddGroup(level);
    }
}

// A name as the messenger shows it: a UTF-8 text as itself, an ANSI text
// in the profile's code page.
struct Name {
    std::string text;
    bool utf8 = false;
};

// The stored value as a name; false for one that is no text.
bool NameOf(const std::optional<Value>& v, Name* out)
{
    if (!v.has_value() || (v->type != DbvtText && v->type != DbvtUtf8))
        return false;
    out->text = v->text;
    out->utf8 = v->type == DbvtUtf8;
    return true;
}

std::string ShownName(const Name& n)
{
    return n.utf8 ? Printable(n.text) : Shown(n.text);
}

std::string JsonName(const Name& n)
{
    return n.utf8 ? JsonString(n.text) : JsonText(n.text);
}

// A setting as a row reads it; its text belongs to the host's value or the
// store's listing it was read from, or to the row.
struct Read {
    BYTE type = DbvtDeleted;     // DbvtDeleted: there is none
    DWORD number = 0;
    std::string_view text;
};

// A name of a row: a UTF-8 text as itself, an ANSI text in the profile's
// code page.
struct NameView {
    std::string_view text;
    bool utf8 = false;
};

struct ContactRow {
    DWORD handle = 0;
    std::string_view protocol, id, jid;
    NameView nick, group;
    bool hasUin = false, hasJid = false, hasNick = false, hasGroup = false;
    DWORD uin = 0;
    char digits[16] = {};        // the UIN's, for id
    std::string displayName;     // the protocol's nickname, for nick
};

// A text of the profile as Shown shows it, and a name as ShownName does, as
// the table's next cell; a text of plain ASCII shows as it is.
bool PlainAsciiView(std::string_view text)
{
    for (char ch : text)
        if (ch < 0x20 || ch > 0x7E)
            return false;
    return true;
}

void AddShown(Table* table, std::string_view bytes)
{
    if (PlainAsciiView(bytes))
        table->AddPlain(bytes);
    else
        table->Add(Shown(std::string(bytes)));
}

void AddShown(Table* table, const NameView& n)
{
    if (PlainAsciiView(n.text))
        table->AddPlain(n.text);
    else
        table->Add(ShownName(Name{std::string(n.text), n.utf8}));
}

std::string JsonName(const NameView& n)
{
    return JsonName(Name{std::string(n.text), n.utf8});
}

// A name the host hands out in 16-bit characters, up to their first NUL, as UTF-8.
std::string Utf8OfShown(const char* shown)
{
    size_t units = 0;
    while (shown[2 * units] != 0 || shown[2 * units + 1] != 0)
        ++units;
    return devhost::Utf8OfUtf16(std::string(shown, 2 * units));
}

// The display name in 16-bit characters, as UTF-8; false when there is none.
bool DisplayName(Host& host, HANDLE h, std::string* out)
{
    const char* shown = reinterpret_cast<const char*>(
        host.Call(SvcGetContactDisplayName, reinterpret_cast<WPARAM>(h), devhost::DisplayNameUnicode));
    if (shown == nullptr)
        return false;
    *out = Utf8OfShown(shown);
    return true;
}

// The settings a row shows, as the host's reads give them: the UIN, the
// JID and the protocol as an ANSI read (Find), the nickname and the group
// as they are stored.
struct ShownSettings {
    Read uin, jid, proto, nick, group;
};

// The stored value as a name; false for one that is no text.
bool NameOf(const Read& v, NameView* out)
{
    if (v.type != DbvtText && v.type != DbvtUtf8)
        return false;
    *out = NameView{v.text, v.type == DbvtUtf8};
    return true;
}

// Fills r, the row of the contact with these settings; displayName(&text)
// gives its display name, for a contact without a nickname of the user's.
template <typename DisplayNameOf>
void RowOf(DWORD handle, const ShownSettings& s, DisplayNameOf displayName, ContactRow* r)
{
    r->handle = handle;
    r->hasUin = s.uin.type != DbvtDeleted && s.uin.type != DbvtText && s.uin.number != 0;
    r->uin = r->hasUin ? s.uin.number : 0;
    r->hasJid = s.jid.type == DbvtText;
    r->hasNick = NameOf(s.nick, &r->nick);
    r->hasGroup = NameOf(s.group, &r->group);
    if (!r->hasGroup)
        r->group = NameView{};
    r->jid = r->hasJid ? s.jid.text : std::string_view();
    // Else the name the messenger and the export give it: its protocol's nickname.
    if (!r->hasNick) {
        r->nick = NameView{};
        r->hasNick = displayName(&r->displayName);
        if (r->hasNick)
            r->nick = NameView{r->displayName, true};
    }
    if (s.proto.type == DbvtText)
        r->protocol = s.proto.text;
    else
        r->protocol = r->hasUin ? IcqModule : r->hasJid ? JabberModule : "-";
    bool useJid = r->hasJid && (r->protocol == JabberModule || !r->hasUin);
    r->id = std::string_view();
    if (useJid) {
        r->id = r->jid;
    } else if (r->hasUin) {
        const std::to_chars_result end = std::to_chars(r->digits, r->digits + sizeof r->digits, r->uin);
        r->id = std::string_view(r->digits, static_cast<size_t>(end.ptr - r->digits));
    }
}

// A host's value as a row reads it.
Read ReadOf(const std::optional<Value>& v)
{
    return v.has_value() ? Read{v->type, v->number, v->text} : Read{};
}

// A listed setting as the host would give it as stored (FindStored), and
// as an ANSI read (Find) in the code page cp, converted into ansi.
Read StoredRead(const devhost::profile::ContactListing& listing, const devhost::profile::ListedValue& v)
{
    if (v.type == DbvtDeleted)
        return Read{};
    if (devhost::IsTextType(v.type))
        return Read{v.type, 0, listing.Text(v)};
    return Read{v.type, v.value, {}};
}

Read AnsiRead(const devhost::profile::ContactListing& listing, const devhost::profile::ListedValue& v, int cp,
              std::string* ansi)
{
    if (v.type != DbvtUtf8)
        return StoredRead(listing, v);
    *ansi = devhost::AnsiOfUtf8(std::string(listing.Text(v)), cp);
    return Read{DbvtText, 0, *ansi};
}

// The shown settings' names, resolved once for all the contacts.
struct ShownKeys {
    uint32_t uin, jid, proto, nick, group;
};

ShownKeys KeysOf(const Host& host)
{
    return {host.SettingKey(IcqModule, UinSetting), host.SettingKey(JabberModule, JidSetting),
            host.SettingKey(ProtocolModule, ProtocolSetting), host.SettingKey(ClistModule, MyHandleSetting),
            host.SettingKey(ClistModule, GroupSetting)};
}

// As the host's display-name service names a listed contact that has no
// name of the user's: the nickname its protocol's module keeps, when it is a
// text that is not empty; in 16-bit characters as UTF-8.
bool ListedDisplayName(const devhost::profile::ContactListing& listing, const devhost::profile::ListedContact& c,
                       const Read& proto, int cp, std::string* out)
{
    if (proto.type != DbvtText)
        return false;
    // The host finds the module by the protocol's text up to a NUL; the last
    // value it was given of it stands.
    const std::string_view module = proto.text.substr(0, std::min(proto.text.find('\0'), proto.text.size()));
    const devhost::profile::ListedValue* nick = nullptr;
    for (uint32_t i = c.firstNick; i < c.firstNick + c.nicks; ++i)
        if (listing.modules[listing.nicks[i].module] == module)
            nick = &listing.nicks[i].value;
    if (nick == nullptr || !devhost::IsTextType(nick->type) || nick->length == 0)
        return false;
    const std::string text(listing.Text(*nick));
    std::string utf16 = devhost::Utf16OfUtf8(nick->type == DbvtUtf8 ? text : devhost::Utf8OfAnsi(text, cp));
    utf16.append(2, '\0');
    *out = Utf8OfShown(utf16.data());
    return true;
}

// Calls row for each contact's row in the host's order, from the host or,
// where its store read the listing straight from the profile, from that
// listing as the host would give it; a row is made when it is needed, so
// that a listing does not hold them all at once.
template <typename Row>
void ForEachContactRow(Host& host, const devhost::profile::ContactListing* listing, Row row)
{
    ContactRow r;
    if (listing != nullptr) {
        const int cp = host.CodePage();
        std::string uin, jid, proto;   // the ANSI reads of UTF-8 texts
        for (const devhost::profile::ListedContact& c : listing->contacts) {
            const ShownSettings s{AnsiRead(*listing, c.uin, cp, &uin), AnsiRead(*listing, c.jid, cp, &jid),
                                  AnsiRead(*listing, c.protocol, cp, &proto), StoredRead(*listing, c.myHandle),
                                  StoredRead(*listing, c.group)};
            RowOf(c.handle, s, [&](std::string* name) { return ListedDisplayName(*listing, c, s.proto, cp, name); }, &r);
            row(static_cast<const ContactRow&>(r));
        }
        return;
    }
    const ShownKeys keys = KeysOf(host);
    for (HANDLE h : host.Contacts()) {
        const std::optional<Value> uin = host.FindKey(h, keys.uin), jid = host.FindKey(h, keys.jid),
                                   proto = host.FindKey(h, keys.proto), nick = host.FindStoredKey(h, keys.nick),
                                   group = host.FindStoredKey(h, keys.group);
        const ShownSettings s{ReadOf(uin), ReadOf(jid), ReadOf(proto), ReadOf(nick), ReadOf(group)};
        RowOf(Host::IdOf(h), s, [&](std::string* name) { return DisplayName(host, h, name); }, &r);
        row(static_cast<const ContactRow&>(r));
    }
}

}  // namespace

// Fills c as it goes, so after false c may hold part of a contact and must not be used. Length and
// code page are left to EncodeNewContact, which is told the code page.
bool ParseNewContact(const std::vector<std::string>& words, NewContact* c, std::string* error)
{
    if (words.size() < 3 || words.size() > 4) {
        *error = "add takes a protocol, a UIN or JID, a nickname and maybe a group";
        return false;
    }
    std::string protocol = Lower(words[0]);
    if (protocol != "icq" && protocol != "jabber") {
        *error = "unknown protocol " + words[0] + ": add takes ICQ or JABBER";
        return false;
    }
    c->icq = protocol == "icq";
    const std::string& id = words[1];
    if (c->icq) {
        // The length is bounded and each character checked before std::stoull runs, which would
        // throw on a number too large or on no digits, and would let a sign or leading spaces
        // through.
        bool digits = !id.empty() && id.size() <= static_cast<size_t>(ClbMaxUinDigits);
        for (char ch : id)
            digits = digits && ch >= '0' && ch <= '9';
        unsigned long long n = digits ? std::stoull(id) : 0;
        // The range is checked on the wide number, before the cast to DWORD could cut it. Zero is
        // refused because ContactRows takes it for no UIN.
        if (!digits || n == 0 || n > ClbMaxUin) {
            *error = "the UIN " + id + " is not an ICQ number (1 to " + std::to_string(ClbMaxUin) + ")";
            return false;
        }
        c->uin = static_cast<DWORD>(n);
    } else {
        // These are still the terminal's bytes. Those from 0x80 up pass here, and FromTerminal
        // decides below whether they can be read.
        bool usable = !id.empty() && id.find(';') == std::string::npos;
        for (char ch : id)
            usable = usable && static_cast<unsigned char>(ch) > 0x20 && ch != 0x7F;
        if (!usable) {
            *error = "the JID \"" + Printable(id) +
                     "\" is not usable: it must be 1 to 255 characters without spaces, control characters or \";\"";
            return false;
        }
        c->jid = id;
    }
    c->nick = words[2];
    // An empty fourth word means no group, the same as leaving it out.
    c->hasGroup = words.size() == 4 && !words[3].empty();
    if (c->hasGroup)
        c->group = words[3];
    for (std::string* field : {&c->jid, &c->nick, &c->group}) {
        const char* what = field == &c->jid ? "JID" : field == &c->nick ? "nickname" : "group";
        std::string utf8, why;
        // Conversion comes before the check for control characters, because in UTF-8 a byte below
        // 0x20 is always a control character and never part of another one.
        if (!FromTerminal(*field, &utf8, &why)) {
            *error = std::string("the ") + what + " \"" + Printable(*field) + "\" cannot be read: " + why;
            return false;
        }
        *field = utf8;
        if (HasControlCharacters(*field)) {
            *error = std::string("the ") + what + " \"" + Printable(*field) + "\" holds control characters";
            return false;
        }
    }
    return true;
}

bool EncodeNewContact(NewContact* c, int cp, std::string* error)
{
    for (std::string* field : {&c->jid, &c->nick, &c->group}) {
        const char* what = field == &c->jid ? "JID" : field == &c->nick ? "nickname" : "group";
        std::string bytes, why;
        if (!devhost::EncodeCodePage(*field, cp, &bytes, &why)) {
            *error = std::string("the ") + what + " \"" + *field + "\" cannot be stored in this profile: " + why;
            return false;
        }
        if (bytes.size() > MaxFieldChars) {
            *error = std::string("the ") + what + " is longer than " + std::to_string(MaxFieldChars) +
                     " characters";
            return false;
        }
        *field = bytes;
    }
    return true;
}

// Expects texts that EncodeNewContact has converted: they are compared with the profile's and
// stored just as they are.
int RunAdd(Host& host, const NewContact& c)
{
    // The whole list is searched before the first write, so refusing a duplicate leaves the
    // profile unchanged.
    for (HANDLE h : host.Contacts()) {
        auto nick = host.Find(h, ClistModule, MyHandleSetting);
        std::string who = nick.has_value() && nick->type == DbvtText ? " (" + Shown(nick->text) + ")" : "";
        if (c.icq) {
            auto uin = host.Find(h, IcqModule, UinSetting);
            if (uin.has_value() && uin->type == DbvtDword && uin->number == c.uin) {
                Say("the profile already has the ICQ contact " + std::to_string(c.uin) + who + "; nothing was added");
                return ExitFailed;
            }
        } else {
            auto jid = host.Find(h, JabberModule, JidSetting);
            if (jid.has_value() && jid->type == DbvtText && Lower(jid->text) == Lower(c.jid)) {
                Say("the profile already has the JABBER contact " + Shown(jid->text) + who +
                    "; nothing was added");
                return ExitFailed;
            }
        }
    }
    // One contact goes in whole or not at all.
    host.Call(SvcSetSafetyMode, 0, 0);
    HANDLE contact = reinterpret_cast<HANDLE>(host.Call(SvcAddContact, 0, 0));
    if (contact == nullptr) {
        // Each way out after the mode is set to 0 has to set it back to 1, this one included.
        host.Call(SvcSetSafetyMode, 1, 0);
        Say("the profile refused a new contact");
        return ExitFailed;
    }
    // The module's name is also the value stored as the contact's protocol, and the word used in
    // the message.
    const char* protocol = c.icq ? IcqModule : JabberModule;
    if (c.icq)
        host.SetDword(contact, IcqModule, UinSetting, c.uin);
    else
        host.SetText(contact, JabberModule, JidSetting, c.jid);
    host.SetText(contact, ProtocolModule, ProtocolSetting, protocol);
    host.SetText(contact, ClistModule, MyHandleSetting, c.nick);
    // The group's levels are made before the contact names the group. Without a group the setting
    // is not written at all, and the JSON listing then gives null.
    if (c.hasGroup) {
        CreateGroupPath(host, c.group);
        host.SetText(contact, ClistModule, GroupSetting, c.group);
    }
    host.Call(SvcSetSafetyMode, 1, 0);
    std::string added = std::string("Added the ") + protocol + " contact " +
                        (c.icq ? std::to_string(c.uin) : Shown(c.jid)) + " \"" + Shown(c.nick) + "\"" +
                        (c.hasGroup ? " in the group " + Shown(c.group) : "") + ".";
    // When quiet, success is told by the exit status alone.
    if (!Quiet())
        printf("%s\n", ToTerminal(added).c_str());
    return ExitSuccess;
}

bool ContactsShown(bool global, const std::string& module, const std::string& setting)
{
    return !global && ((module == IcqModule && setting == UinSetting) || (module == JabberModule && setting == JidSetting) ||
           (module == ProtocolModule && setting == ProtocolSetting) ||
           (module == ClistModule && (setting == MyHandleSetting || setting == GroupSetting)) ||
           setting == NickSetting);   // the protocol's nickname, for a contact without a name of the user's
}

bool GroupsShown(bool global, const std::string& module, const std::string&)
{
    return global && module == GroupsModule;
}

int ListContacts(Host& host, const devhost::profile::ContactListing* listing, bool json)
{
    if (json) {
        bool first = true;
        printf("[");
        ForEachContactRow(host, listing, [&](const ContactRow& r) {
            printf("%s\n  {\"handle\": %u, \"protocol\": %s, \"uin\": %s, \"jid\": %s, \"nickname\": %s, \"group\": %s}",
                   first ? "" : ",", r.handle, JsonText(std::string(r.protocol)).c_str(),
                   r.hasUin ? std::to_string(r.uin).c_str() : "null",
                   r.hasJid ? JsonText(std::string(r.jid)).c_str() : "null",
                   r.hasNick ? JsonName(r.nick).c_str() : "null", r.hasGroup ? JsonName(r.group).c_str() : "null");
            first = false;
        });
        printf("%s]\n", first ? "" : "\n");
        return ExitSuccess;
    }
    Table table(4);
    // A contact's four texts mostly fit in 12 bytes each.
    table.Reserve((listing != nullptr ? listing->contacts.size() : static_cast<size_t>(host.ContactCount())) + 1, 12);
    for (const char* heading : {"PROTOCOL", "UIN/JID", "NICKNAME", "GROUP"})
        table.Add(heading);
    ForEachContactRow(host, listing, [&](const ContactRow& r) {
        AddShown(&table, r.protocol);
        AddShown(&table, r.id);
        AddShown(&table, r.nick);
        AddShown(&table, r.group);
    });
    if (table.Rows() == 1) {
        printf("The profile holds no contacts.\n");
        return ExitSuccess;
    }
    table.Print();
    return ExitSuccess;
}

int ListGroups(Host& host, bool json)
{
    // Each group with the number its contacts' CDB lines carry: the contact
    // list numbers its groups from 1, and a CDB line holds that number plus
    // one.
    // The list's entries as they are stored: their flags byte, then the name.
    std::vector<Name> groups;
    for (size_t i = 0;; ++i) {
        Name entry;
        auto v = host.FindStored(nullptr, GroupsModule, std::to_string(i).c_str());
        if (!v.has_value())
            break;
        if (NameOf(v, &entry) && !entry.text.empty())
            entry.text.erase(0, 1);
        else
            entry = Name{};
        groups.push_back(entry);
    }
    auto number = [](size_t i) { return i + 2; };
    if (json) {
        printf("[");
        for (size_t i = 0; i < groups.size(); ++i)
            printf("%s\n  {\"number\": %zu, \"name\": %s}", i == 0 ? "" : ",", number(i), JsonName(groups[i]).c_str());
        printf("%s]\n", groups.empty() ? "" : "\n");
        return ExitSuccess;
    }
    if (groups.empty()) {
        printf("The profile holds no groups.\n");
        return ExitSuccess;
    }
    std::vector<std::vector<std::string>> table = {{"NUMBER", "GROUP"}};
    for (size_t i = 0; i < groups.size(); ++i)
        table.push_back({std::to_string(number(i)), ShownName(groups[i])});
    PrintTable(table);
    return ExitSuccess;
}

}  // namespace quorbel_cli
