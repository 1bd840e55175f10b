// libFuzzer target: any bytes as the messenger's profile file. The reader
// must end and stay inside the bytes; what it accepts must lie inside the
// used space, encode back to the very bytes it was read from, and its event
// chains must walk without leaving the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devhost/profile/dat_format.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
