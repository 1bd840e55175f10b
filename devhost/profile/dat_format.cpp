// The messenger's profile file: its records read and written.
#include "devhost/profile/dat_format.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace devhost::profile::dat {

namespace {

uint32_t Le32(const unsigned char* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void Put32(std::string* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Put16(std::string* out, uint16_t v)
{
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

std::string At(uint32_t ofs)
{
    return "at offset " + std::to_string(ofs);
}

// Whether size bytes from ofs lie inside the used space; 0 is never a record.
bool Inside(uint32_t limit, uint32_t ofs, uint64_t size)
{
    return ofs >= HeaderSize && uint64_t{ofs} + size <= limit;
}

bool Record(Bytes file, uint32_t limit, uint32_t ofs, uint32_t size, uint32_t signature, const char* what,
            std::string* error)
{
    if (!Inside(limit, ofs, size)) {
        *error = std::string("a ") + what + " " + At(ofs) + " lies outside the profile's used space (" +
                 std::to_string(limit) + " bytes)";
        return false;
    }
    if (Le32(file.data + ofs) != signature) {
        *error = std::string("the ") + what + " " + At(ofs) + " has a wrong signature";
        return false;
    }
    return true;
}

}  // namespace

bool ReadHeader(Bytes file, Header* out, std::string* error)
{
    if (file.size < HeaderSize || memcmp(file.data, Signature, sizeof Signature) != 0) {
        *error = "it does not start with the messenger's profile signature";
        return false;
    }
    const unsigned char* p = file.data + 16;
    out->version = Le32(p);
    out->ofsFileEnd = Le32(p + 4);
    out->slackSpace = Le32(p + 8);
    out->contactCount = Le32(p + 12);
    out->ofsFirstContact = Le32(p + 16);
    out->ofsUser = Le32(p + 20);
    out->ofsFirstModuleName = Le32(p + 24);
    if (out->version != Version) {
        char text[16];
        snprintf(text, sizeof text, "0x%08X", out->version);
        *error = std::string("it was written by another version of the messenger's database driver (") + text +
                 "; this program reads 0x00000700 only), or it is encrypted";
        return false;
    }
    if (out->ofsFileEnd < HeaderSize || out->ofsFileEnd > file.size) {
        *error = "its header puts the end of the used space at " + std::to_string(out->ofsFileEnd) +
                 ", but the file holds " + std::to_string(file.size) + " bytes";
        return false;
    }
    return true;
}

bool ReadContact(Bytes file, uint32_t limit, uint32_t ofs, ContactRecord* out, std::string* error)
{
    if (!Record(file, limit, ofs, ContactSize, ContactSignature, "contact", error))
        return false;
    const unsigned char* p = file.data + ofs + 4;
    out->ofsNext = Le32(p);
    out->ofsFirstSettings = Le32(p + 4);
    out->eventCount = Le32(p + 8);
    out->ofsFirstEvent = Le32(p + 12);
    out->ofsLastEvent = Le32(p + 16);
    out->ofsFirstUnreadEvent = Le32(p + 20);
    out->timestampFirstUnread = Le32(p + 24);
    return true;
}

bool ReadModule(Bytes file, uint32_t limit, uint32_t ofs, ModuleRecord* out, std::string* error)
{
    if (!Record(file, limit, ofs, ModuleFixedSize, ModuleSignature, "module name", error))
        return false;
    uint8_t length = file.data[ofs + 8];
    if (!Inside(limit, ofs, ModuleFixedSize + uint64_t{length})) {
        *error = "the module name " + At(ofs) + " runs past the profile's used space";
        return false;
    }
    out->ofsNext = Le32(file.data + ofs + 4);
    out->name.assign(reinterpret_cast<const char*>(file.data + ofs + ModuleFixedSize), length);
    return true;
}

bool ReadSettings(Bytes file, uint32_t limit, uint32_t ofs, SettingsRecord* out, std::vector<Setting>* settings,
                  std::string* error)
{
    if (!Record(file, limit, ofs, SettingsFixedSize, SettingsSignature, "settings block", error))
        return false;
    const unsigned char* p = file.data + ofs;
    out->ofsNext = Le32(p + 4);
    out->ofsModuleName = Le32(p + 8);
    out->cbBlob = Le32(p + 12);
    if (!Inside(limit, ofs, SettingsFixedSize + uint64_t{out->cbBlob})) {
        *error = "the settings block " + At(ofs) + " claims " + std::to_string(out->cbBlob) +
                 " bytes, past the profile's used space";
        return false;
    }
    settings->clear();
    const unsigned char* blob = p + SettingsFixedSize;
    const uint32_t end = out->cbBlob;
    uint32_t at = 0;
    auto past = [&](const char* what) {
        *error = std::string("a setting ") + what + " in the settings block " + At(ofs) + " runs past the block";
        return false;
    };
    for (;;) {
        if (at >= end)
            return past("list");   // no ending zero
        uint8_t nameLength = blob[at];
        if (nameLength == 0)
            return true;
        if (uint64_t{at} + 1 + nameLength + 1 > end)
            return past("name");
        Setting s;
        s.name.assign(reinterpret_cast<const char*>(blob + at + 1), nameLength);
        at += 1 + nameLength;
        s.type = blob[at++];
        uint32_t valueAt = at, valueLength = s.type;
        if (s.type >= VariableLength) {
            if (uint64_t{at} + 2 > end)
                return past("length");
            valueLength = Le16(blob + at);
            valueAt = at + 2;
        }
        if (uint64_t{valueAt} + valueLength > end)
            return past("value");
        s.value.assign(reinterpret_cast<const char*>(blob + valueAt), valueLength);
        at = valueAt + valueLength;
        settings->push_back(std::move(s));
    }
}

bool WalkEvents(Bytes file, uint32_t limit, uint32_t contactOfs, const ContactRecord& contact, std::string* error)
{
    uint32_t previous = contactOfs, ofs = contact.ofsFirstEvent;
    // Each event takes at least EventFixedSize bytes, so no more can fit.
    for (uint32_t seen = 0; ofs != 0; ++seen) {
        if (seen > limit / EventFixedSize) {
            *error = "the events of the contact " + At(contactOfs) + " loop";
            return false;
        }
        if (!Record(file, limit, ofs, EventFixedSize, EventSignature, "event", error))
            return false;
        const unsigned char* p = file.data + ofs;
        if (Le32(p + 4) != previous) {
            *error = "the event " + At(ofs) + " does not link back to the one before it";
            return false;
        }
        if (!Inside(limit, ofs, EventFixedSize + uint64_t{Le32(p + 26)})) {
            *error = "the event " + At(ofs) + " runs past the profile's used space";
            return false;
        }
        previous = ofs;
        ofs = Le32(p + 8);
    }
    return true;
}

std::string EncodeHeader(const Header& h)
{
    std::string out(reinterpret_cast<const char*>(Signature), sizeof Signature);
    for (uint32_t v : {h.version, h.ofsFileEnd, h.slackSpace, h.contactCount, h.ofsFirstContact, h.ofsUser,
                       h.ofsFirstModuleName})
        Put32(&out, v);
    return out;
}

std::string EncodeContact(const ContactRecord& c)
{
    std::string out;
    for (uint32_t v : {ContactSignature, c.ofsNext, c.ofsFirstSettings, c.eventCount, c.ofsFirstEvent,
                       c.ofsLastEvent, c.ofsFirstUnreadEvent, c.timestampFirstUnread})
        Put32(&out, v);
    return out;
}

std::string EncodeModule(const ModuleRecord& m)
{
    std::string out;
    Put32(&out, ModuleSignature);
    Put32(&out, m.ofsNext);
    out.push_back(static_cast<char>(m.name.size()));
    out += m.name;
    return out;
}

uint32_t SettingsSpace(const std::vector<Setting>& settings)
{
    uint32_t space = 1;
    for (const Setting& s : settings)
        space += 1 + static_cast<uint32_t>(s.name.size()) + 1 + (s.type >= VariableLength ? 2 : 0) +
                 static_cast<uint32_t>(s.value.size());
    return space;
}

uint32_t ReserveFor(uint32_t space)
{
    return (space + BlobStep - 1) / BlobStep * BlobStep;
}

std::string EncodeSettings(const SettingsRecord& r, const std::vector<Setting>& settings)
{
    std::string out;
    Put32(&out, SettingsSignature);
    Put32(&out, r.ofsNext);
    Put32(&out, r.ofsModuleName);
    Put32(&out, r.cbBlob);
    for (const Setting& s : settings) {
        out.push_back(static_cast<char>(s.name.size()));
        out += s.name;
        out.push_back(static_cast<char>(s.type));
        if (s.type >= VariableLength)
            Put16(&out, static_cast<uint16_t>(s.value.size()));
        out += s.value;
    }
    out.resize(SettingsFixedSize + r.cbBlob, '\0');
    return out;
}

std::string FixedValue(uint8_t type, uint32_t number)
{
    std::string out;
    for (uint8_t i = 0; i < type; ++i)
        out.push_back(static_cast<char>(i < 4 ? (number >> (8 * i)) & 0xFF : 0));
    return out;
}

uint32_t NumberOf(const Setting& s)
{
    uint32_t v = 0;
    for (size_t i = 0; i < s.value.size() && i < 4; ++i)
        v |= uint32_t{static_cast<unsigned char>(s.value[i])} << (8 * i);
    return v;
}

namespace {

// The offsets already met, one bit per byte of the used space (or, for a
// short walk, a set): a record met twice is a chain that loops, or two
// chains that share a record.
class Seen {
public:
    explicit Seen(uint32_t limit, bool sparse = false) : limit_(limit), bits_(sparse ? 0 : limit) {}
    bool First(uint32_t ofs)
    {
        if (ofs >= limit_)
            return true;   // outside: the record's own check says so
        if (bits_.empty())
            return few_.insert(ofs).second;
        if (bits_[ofs])
            return false;
        bits_[ofs] = true;
        return true;
    }

    // Notes the space a record takes, for Overlapping.
    void Extent(uint32_t at, uint64_t size, const char* what)
    {
        if (!bits_.empty())
            extents_.push_back({at, at + size, what});
    }
    // Whether two of the records noted share bytes: a write into one would
    // overwrite the other. The file's own bounds are each record's check.
    bool Overlapping(std::string* error)
    {
        std::sort(extents_.begin(), extents_.end(),
                  [](const Span& a, const Span& b) { return a.at < b.at; });
        for (size_t i = 1; i < extents_.size(); ++i) {
            if (extents_[i].at < extents_[i - 1].end) {
                *error = std::string("the ") + extents_[i - 1].what + " " + At(extents_[i - 1].at) +
                         " reaches over the " + extents_[i].what + " " + At(extents_[i].at);
                return true;
            }
        }
        return false;
    }

private:
    struct Span {
        uint32_t at;
        uint64_t end;
        const char* what;
    };
    uint32_t limit_;
    std::vector<bool> bits_;
    std::unordered_set<uint32_t> few_;
    std::vector<Span> extents_;
};

// Reads the settings blocks from first on, to out or, with a sink, to the
// sink; modules holds the module chain's names by offset.
bool ReadChainOfBlocks(Bytes file, uint32_t limit, uint32_t first, uint32_t owner,
                       const std::unordered_map<uint32_t, std::string>& modules, Seen* seen, const Contact* contact,
                       const SettingSink* sink, std::vector<Block>* out, std::string* error)
{
    Block block;
    for (uint32_t b = first; b != 0;) {
        if (!seen->First(b)) {
            *error = "the settings of the contact " + At(owner) + " loop, or are another's (at offset " +
                     std::to_string(b) + ")";
            return false;
        }
        block.at = b;
        if (!ReadSettings(file, limit, b, &block.record, &block.settings, error))
            return false;
        seen->Extent(b, SettingsFixedSize + uint64_t{block.record.cbBlob}, "settings block");
        auto name = modules.find(block.record.ofsModuleName);
        if (name == modules.end()) {
            *error = "the settings block " + At(b) + " names a module (at offset " +
                     std::to_string(block.record.ofsModuleName) + ") that is not in the module list";
            return false;
        }
        block.module = name->second;
        b = block.record.ofsNext;
        if (sink != nullptr) {
            for (const Setting& s : block.settings)
                (*sink)(*contact, block, s);
        } else {
            out->push_back(block);
        }
    }
    return true;
}

bool ReadContactWithSettings(Bytes file, uint32_t limit, uint32_t ofs,
                             const std::unordered_map<uint32_t, std::string>& modules, Seen* seen,
                             const SettingSink* sink, Contact* out, std::string* error)
{
    out->at = ofs;
    out->blocksRead = sink == nullptr;
    if (!ReadContact(file, limit, ofs, &out->record, error))
        return false;
    seen->Extent(ofs, ContactSize, "contact");
    return ReadChainOfBlocks(file, limit, out->record.ofsFirstSettings, ofs, modules, seen, out, sink, &out->blocks,
                             error);
}

}  // namespace

bool ReadBlocks(Bytes file, uint32_t limit, uint32_t first, const std::unordered_map<uint32_t, std::string>& modules,
                std::vector<Block>* out, std::string* error)
{
    Seen seen(limit, true);
    out->clear();
    return ReadChainOfBlocks(file, limit, first, first, modules, &seen, nullptr, nullptr, out, error);
}

bool ReadProfile(Bytes file, Profile* out, std::string* error, const SettingSink* sink)
{
    *out = Profile{};
    if (!ReadHeader(file, &out->header, error))
        return false;
    const uint32_t limit = out->header.ofsFileEnd;
    Seen seen(limit);
    seen.Extent(0, HeaderSize, "header");
    for (uint32_t m = out->header.ofsFirstModuleName; m != 0;) {
        if (!seen.First(m)) {
            *error = "the module list loops";
            return false;
        }
        ModuleRecord record;
        if (!ReadModule(file, limit, m, &record, error))
            return false;
        seen.Extent(m, ModuleFixedSize + uint64_t{record.name.size()}, "module name");
        out->modules.emplace_back(m, record.name);
        m = record.ofsNext;
    }
    std::unordered_map<uint32_t, std::string> modules;
    for (const auto& m : out->modules)
        modules.emplace(m.first, m.second);
    if (out->header.ofsUser == 0) {
        *error = "its header names no user contact";
        return false;
    }
    seen.First(out->header.ofsUser);
    if (!ReadContactWithSettings(file, limit, out->header.ofsUser, modules, &seen, sink, &out->user, error))
        return false;
    // A count past what the file can hold is a fault the walk finds.
    out->contacts.reserve(std::min<size_t>(out->header.contactCount, limit / ContactSize));
    for (uint32_t c = out->header.ofsFirstContact; c != 0;) {
        if (!seen.First(c)) {
            *error = "the contact list loops (at offset " + std::to_string(c) + ")";
            return false;
        }
        Contact contact;
        if (!ReadContactWithSettings(file, limit, c, modules, &seen, sink, &contact, error))
            return false;
        c = contact.record.ofsNext;
        out->contacts.push_back(std::move(contact));
    }
    if (out->contacts.size() != out->header.contactCount) {
        *error = "its header counts " + std::to_string(out->header.contactCount) +
                 " contacts, but the contact list holds " + std::to_string(out->contacts.size());
        return false;
    }
    return !seen.Overlapping(error);
}

std::string NewProfileBytes()
{
    Header h;
    h.ofsUser = HeaderSize;
    h.ofsFileEnd = HeaderSize + ContactSize;
    std::string out = EncodeHeader(h) + EncodeContact(ContactRecord{});
    out.resize(FileStep, '\0');
    return out;
}

}  // namespace devhost::profile::dat
