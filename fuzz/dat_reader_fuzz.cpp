// libFuzzer target: any bytes as the messenger's profile file. The reader
// must end and stay inside the bytes; what it accepts must lie inside the
// used space, encode back to the very bytes it was read from, and its event
// chains must walk without leaving the file. A listing read straight from
// the bytes must be one the walk of a listing accepts too, with the same
// contacts in the host's order and the values that walk gives them last.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "devhost/profile/dat_format.h"
#include "devhost/profile/dat_listing.h"

namespace dat = devhost::profile::dat;

namespace {

void Same(const std::string& encoded, const uint8_t* data, size_t size, uint32_t at)
{
    if (uint64_t{at} + encoded.size() > size || memcmp(encoded.data(), data + at, encoded.size()) != 0)
        abort();
}

void Check(const dat::Contact& c, const uint8_t* data, size_t size, dat::View used)
{
    if (c.at + dat::ContactSize > used.size)
        abort();
    Same(dat::EncodeContact(c.record), data, size, c.at);
    for (const dat::Block& b : c.blocks) {
        uint32_t space = dat::SettingsSpace(b.settings);
        if (space > b.record.cbBlob || uint64_t{b.at} + dat::SettingsFixedSize + b.record.cbBlob > used.size)
            abort();
        Same(dat::EncodeSettings(b.record, b.settings).substr(0, dat::SettingsFixedSize + space), data, size, b.at);
    }
    dat::Fault fault;
    dat::WalkEvents(used, c.at, c.record, &fault);
}

// Whether the listed value is the setting the walk gave last (none: null).
void SameValue(const devhost::profile::ContactListing& listing, const devhost::profile::ListedValue& v,
               const dat::Setting* s)
{
    if (s == nullptr) {
        if (v.type != DbvtDeleted)
            abort();
        return;
    }
    if (v.type != s->type)
        abort();
    const bool text = s->type == dat::TypeAnsi || s->type == dat::TypeUtf8;
    if (text ? listing.Text(v) != s->value : v.value != dat::NumberOf(*s))
        abort();
}

void CheckListing(const uint8_t* data, size_t size)
{
    devhost::profile::ContactListing listing;
    std::vector<std::string> unheld;
    if (!devhost::profile::ReadDatListing({data, size}, 1252, &listing, &unheld))
        return;
    // The shown settings' last values of a type the host holds, by contact.
    const char* shown[][2] = {{"ICQ", "UIN"}, {"JABBER", "jid"}, {"Protocol", "p"}, {"CList", "MyHandle"}, {"CList", "Group"}};
    std::map<uint32_t, std::map<int, dat::Setting>> last;
    dat::Profile walked;
    dat::Fault fault;
    const bool accepted = dat::WalkProfile({data, size}, &walked, &fault,
                                           [&](const dat::Contact& c, const dat::Block& b, const dat::Setting& s) {
        const bool held = s.type == dat::TypeByte || s.type == dat::TypeWord || s.type == dat::TypeDword ||
                          s.type == dat::TypeAnsi || s.type == dat::TypeUtf8;
        for (int k = 0; k < 5 && held; ++k)
            if (b.module == shown[k][0] && s.name == shown[k][1])
                last[c.at][k] = s;
    });
    if (!accepted || walked.contacts.size() != listing.contacts.size())
        abort();
    for (size_t i = 0; i < listing.contacts.size(); ++i) {
        const devhost::profile::ListedContact& c = listing.contacts[i];
        if (c.handle != walked.contacts[walked.contacts.size() - 1 - i].at)
            abort();
        const devhost::profile::ListedValue* values[] = {&c.uin, &c.jid, &c.protocol, &c.myHandle, &c.group};
        for (int k = 0; k < 5; ++k) {
            auto of = last[c.handle].find(k);
            SameValue(listing, *values[k], of == last[c.handle].end() ? nullptr : &of->second);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckListing(data, size);
    dat::Profile p;
    dat::Fault fault;
    if (!dat::ReadProfile({data, size}, &p, &fault)) {
        if (fault.message.empty())
            abort();   // a refusal always says why
        return 0;
    }
    if (p.header.ofsFileEnd > size || p.contacts.size() != p.header.contactCount)
        abort();
    Same(dat::EncodeHeader(p.header), data, size, 0);
    for (const auto& m : p.modules)
        Same(dat::EncodeModule({0, m.second}).substr(dat::ModuleLengthAt), data, size, m.first + dat::ModuleLengthAt);
    const dat::View used = dat::UsedSpace({data, size}, p.header);
    Check(p.user, data, size, used);
    for (const dat::Contact& c : p.contacts)
        Check(c, data, size, used);
    return 0;
}
