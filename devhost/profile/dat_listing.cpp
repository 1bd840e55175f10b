// The contacts of a messenger's profile as a listing shows them, read
// straight from the file.
#include "devhost/profile/dat_listing.h"

#include <algorithm>

#include "devhost/profile/dat_store.h"
#include "devhost/profile/kept_codepage.h"
#include "devhost/text/system_conversion.h"
#include "host/names.h"

namespace devhost::profile {

namespace {

// The modules whose settings a listing of the contacts takes by name.
enum class Kind : uint8_t { Other, Icq, Jabber, Protocol, Clist, Groups };

struct Module {
    uint32_t at;
    std::string_view name;       // the whole name, as the file holds it
    Kind kind;
    uint32_t listed;             // its name in ContactListing::modules
};

// The bytes a record takes; the format's readers have checked that they lie
// inside the used space, which a profile's 32-bit offsets bound.
struct Span {
    uint32_t at, end;
};

// A chain longer than this is left to the full walk, which bounds its
// chains by the records it has met and names the one met twice.
constexpr size_t MostModules = 65536;
constexpr size_t MostBlocks = 65536;   // of one contact
// The bytes from a contact on that mostly hold its record and its blocks.
constexpr uint32_t FetchedAhead = 512;
constexpr int ContactsAhead = 4;

Kind KindOf(std::string_view name)
{
    if (name == IcqModule)
        return Kind::Icq;
    if (name == JabberModule)
        return Kind::Jabber;
    if (name == ProtocolModule)
        return Kind::Protocol;
    if (name == ClistModule)
        return Kind::Clist;
    if (name == GroupsModule)
        return Kind::Groups;
    return Kind::Other;
}

// The module at offset at among modules, sorted by offset; null when the
// module list has none there.
const Module* ModuleAt(const std::vector<Module>& modules, uint32_t at)
{
    auto m = std::lower_bound(modules.begin(), modules.end(), at,
                              [](const Module& module, uint32_t ofs) { return module.at < ofs; });
    return m != modules.end() && m->at == at ? &*m : nullptr;
}

// Sorts spans by offset; false when two of them share a byte. A contact's
// few are sorted in place, the rest by the library.
bool Disjoint(std::vector<Span>* spans)
{
    Span* s = spans->data();
    const size_t n = spans->size();
    if (n <= 16) {
        for (size_t i = 1; i < n; ++i)
            for (size_t j = i; j > 0 && s[j].at < s[j - 1].at; --j)
                std::swap(s[j], s[j - 1]);
    } else {
        std::sort(s, s + n, [](const Span& a, const Span& b) { return a.at < b.at; });
    }
    for (size_t i = 1; i < n; ++i)
        if (s[i].at < s[i - 1].end)
            return false;
    return true;
}

// The setting's value as the host holds it, its text placed from the file's
// start at file; false for a type it does not hold (a blob, say), which the
// host is not given.
bool Held(uint8_t type, std::string_view value, const unsigned char* file, ListedValue* out)
{
    *out = ListedValue{};
    switch (type) {
    case dat::TypeByte: out->type = DbvtByte; break;
    case dat::TypeWord: out->type = DbvtWord; break;
    case dat::TypeDword: out->type = DbvtDword; break;
    case dat::TypeAnsi:
    case dat::TypeUtf8:
        out->type = type == dat::TypeAnsi ? DbvtText : DbvtUtf8;
        out->value = static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(value.data()) - file);
        out->length = static_cast<uint16_t>(value.size());
        return true;
    default: return false;
    }
    for (size_t i = 0; i < value.size() && i < 4; ++i)
        out->value |= uint32_t{static_cast<unsigned char>(value[i])} << (8 * i);
    return true;
}

bool Ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) == 0; });
}

// What the listing takes of one setting of a contact's block in module m:
// the value of a shown name, a nickname, and a name or group in UTF-8 that
// the code page cannot hold (as the load notes it: a group list's entry
// without its flags byte).
void Take(const Module& m, std::string_view name, uint8_t type, std::string_view value, const unsigned char* file,
          int codePage, ListedContact* row, ContactListing* out, std::vector<std::string>* unheld)
{
    ListedValue v;
    if (!Held(type, value, file, &v))
        return;
    ListedValue* slot = nullptr;
    bool nameOrGroup = false;
    switch (m.kind) {
    case Kind::Icq: slot = name == UinSetting ? &row->uin : nullptr; break;
    case Kind::Jabber: slot = name == JidSetting ? &row->jid : nullptr; break;
    case Kind::Protocol: slot = name == ProtocolSetting ? &row->protocol : nullptr; break;
    case Kind::Clist:
        slot = name == MyHandleSetting ? &row->myHandle : name == GroupSetting ? &row->group : nullptr;
        nameOrGroup = slot != nullptr;
        break;
    default: break;
    }
    if (slot != nullptr)
        *slot = v;
    if (name == NickSetting) {
        out->nicks.push_back({m.listed, v});
        nameOrGroup = true;
    }
    if (!nameOrGroup || type != dat::TypeUtf8 || Ascii(value))
        return;
    bool fits = true;
    AnsiOfUtf8(std::string(value), codePage, &fits);
    if (!fits)
        unheld->emplace_back(m.kind == Kind::Groups && !value.empty() ? value.substr(1) : value);
}

// What a walk came to: for Unordered, records that do not lie as the driver
// appends them, which a walk that sorts them all is to check.
enum class Walked { Listed, Refused, Unordered };

// The walk of ReadDatListing; with sorted, every record's span is kept and
// sorted at the end, else only those of the header, the modules and the user.
Walked Walk(dat::View file, int codePage, bool sorted, ContactListing* out, std::vector<std::string>* unheld)
{
    *out = ContactListing{};
    out->bytes = reinterpret_cast<const char*>(file.data);
    unheld->clear();
    dat::Header h;
    dat::Fault fault;
    if (!dat::ReadHeader(file, &h, &fault))
        return Walked::Refused;
    const dat::View used = dat::UsedSpace(file, h);
    // The header, the module names, the user and its blocks: few, and
    // anywhere in the file.
    std::vector<Span> apart = {{0, dat::HeaderSize}};
    std::vector<Module> modules;
    for (uint32_t m = h.ofsFirstModuleName; m != 0;) {
        dat::ModuleRecord record;
        if (modules.size() == MostModules || !dat::ReadModule(used, m, &record, &fault))
            return Walked::Refused;
        const uint32_t length = static_cast<uint32_t>(record.name.size());
        const std::string_view name(reinterpret_cast<const char*>(used.data) + m + dat::ModuleFixedSize, length);
        // The host keys names by their text up to a NUL.
        out->modules.push_back(name.substr(0, std::min(name.find('\0'), name.size())));
        modules.push_back({m, name, KindOf(record.name), static_cast<uint32_t>(out->modules.size() - 1)});
        apart.push_back({m, m + dat::ModuleFixedSize + length});
        m = record.ofsNext;
    }
    std::sort(modules.begin(), modules.end(), [](const Module& a, const Module& b) { return a.at < b.at; });
    if (h.ofsUser == 0)
        return Walked::Refused;
    dat::ContactRecord user;
    if (!dat::ReadContact(used, h.ofsUser, &user, &fault))
        return Walked::Refused;
    apart.push_back({h.ofsUser, h.ofsUser + dat::ContactSize});
    size_t blocks = 0;
    for (uint32_t b = user.ofsFirstSettings; b != 0;) {
        dat::SettingsRecord r;
        if (++blocks > MostBlocks || !dat::ReadSettings(used, b, &r, nullptr, &fault) ||
            ModuleAt(modules, r.ofsModuleName) == nullptr)
            return Walked::Refused;
        apart.push_back({b, b + dat::SettingsFixedSize + r.cbBlob});
        b = r.ofsNext;
    }

    // Each contact with its blocks: the records of one contact must not
    // meet, and the span from its lowest to its highest byte must lie below
    // the one of the contact before it in the chain, as the driver appends
    // a new contact (the chain's head) and its settings after the others.
    const size_t most = std::min<size_t>(h.contactCount, used.size / dat::ContactSize);
    out->contacts.reserve(most);
    out->nicks.reserve(most);
    std::vector<Span> contacts;
    contacts.reserve(sorted ? 0 : most);
    std::vector<Span> own;
    constexpr size_t RecentModules = 8;
    const Module* recent[RecentModules] = {};   // the module of each of the last contact's first blocks
    for (uint32_t c = h.ofsFirstContact; c != 0;) {
        dat::ContactRecord contact;
        if (out->contacts.size() == h.contactCount || !dat::ReadContact(used, c, &contact, &fault))
            return Walked::Refused;
        const uint32_t next = contact.ofsNext;
        // The driver writes a contact's first blocks right after it, and the
        // contacts at a mostly even step: the bytes of the next few are
        // fetched while this one's are read.
        const int64_t step = int64_t{next} - int64_t{c};
        for (int ahead = 1; ahead <= ContactsAhead && next != 0; ++ahead) {
            const int64_t at = int64_t{c} + step * ahead;
            if (at < 0 || uint64_t(at) + FetchedAhead > used.size)
                break;
            for (uint32_t line = 0; line < FetchedAhead; line += 64)
                __builtin_prefetch(used.data + at + line);
        }
        own.clear();
        own.push_back({c, c + dat::ContactSize});
        ListedContact row;
        row.handle = c;
        row.firstNick = static_cast<uint32_t>(out->nicks.size());
        for (uint32_t b = contact.ofsFirstSettings; b != 0;) {
            dat::SettingsRecord r;
            if (own.size() > MostBlocks || !dat::ReadSettingsHead(used, b, &r, &fault))
                return Walked::Refused;
            // Contact after contact, the n-th block is mostly of the same module.
            const size_t n = own.size() - 1;
            const Module* module = n < RecentModules && recent[n] != nullptr && recent[n]->at == r.ofsModuleName
                                       ? recent[n]
                                       : ModuleAt(modules, r.ofsModuleName);
            if (module == nullptr)
                return Walked::Refused;
            if (n < RecentModules)
                recent[n] = module;
            own.push_back({b, b + dat::SettingsFixedSize + r.cbBlob});
            const bool whole = dat::ReadSettingsInPlace(used, b, r, &fault, [&](const dat::SettingInFile& s) {
                Take(*module, s.name, s.type, s.value, used.data, codePage, &row, out, unheld);
            });
            if (!whole)
                return Walked::Refused;
            b = r.ofsNext;
        }
        if (sorted) {
            apart.insert(apart.end(), own.begin(), own.end());
        } else {
            if (!Disjoint(&own))
                return Walked::Refused;
            const Span whole = {own.front().at, own.back().end};
            if (!contacts.empty() && whole.end > contacts.back().at)
                return Walked::Unordered;
            contacts.push_back(whole);
        }
        row.nicks = static_cast<uint32_t>(out->nicks.size()) - row.firstNick;
        out->contacts.push_back(row);
        c = next;
    }
    if (out->contacts.size() != h.contactCount || !Disjoint(&apart))
        return Walked::Refused;
    // The contacts' spans descend and do not meet: of those that start below
    // a record's end, the highest reaches furthest, and only it can meet it.
    for (const Span& p : apart) {
        auto below = std::lower_bound(contacts.begin(), contacts.end(), p.end,
                                      [](const Span& s, uint32_t end) { return s.at >= end; });
        if (below != contacts.end() && below->end > p.at)
            return Walked::Refused;
    }
    // The host keeps its contacts from the chain's tail, the oldest first.
    std::reverse(out->contacts.begin(), out->contacts.end());
    return Walked::Listed;
}

}  // namespace

bool ReadDatListing(dat::View file, int codePage, ContactListing* out, std::vector<std::string>* unheld)
{
    Walked walked = Walk(file, codePage, false, out, unheld);
    if (walked == Walked::Unordered)
        walked = Walk(file, codePage, true, out, unheld);
    return walked == Walked::Listed;
}

bool ListedBeyondAscii(const ContactListing& listing, int codePage)
{
    auto high = [&](const ListedValue& v) {
        const std::string_view text = listing.Text(v);
        if (v.type == DbvtText)
            return !Ascii(text);
        // A UTF-8 text as an ANSI read gives it, with ? for what the code page lacks.
        return v.type == DbvtUtf8 && !Ascii(text) && !Ascii(AnsiOfUtf8(std::string(text), codePage));
    };
    for (const ListedContact& c : listing.contacts)
        if (high(c.myHandle) || high(c.group))
            return true;
    return false;
}

bool DatStore::ReadListing(std::string* hint)
{
    listing_.reset();
    if (!readOnly_ || editor_ != nullptr)
        return false;
    auto listing = std::make_unique<ContactListing>();
    std::vector<std::string> unheld;
    if (!ReadDatListing(bytes_, codePage_, listing.get(), &unheld) || ChangedSinceRead())
        return false;
    warnings_.clear();
    if (!unheld.empty())
        warnings_.push_back(UnheldWarning(unheld, codePage_));
    *hint = how_.codePageGiven ? ""
                               : KeepCodePageHint(path_, !warnings_.empty() || ListedBeyondAscii(*listing, codePage_));
    listing_ = std::move(listing);
    return true;
}

}  // namespace devhost::profile
