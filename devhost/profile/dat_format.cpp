// The messenger's profile file: its records read and written.
#include "devhost/profile/dat_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace devhost::profile::dat {

namespace {

// Each byte is widened to uint32_t before its shift, since an int would overflow with a last byte
// of 0x80 or more. The bytes 00 07 00 00 give 0x700.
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

// Whether the table's fields all take two or four bytes, as the readers and
// writers below take them.
template <typename Record, size_t N>
constexpr bool TwoOrFour(const Field<Record> (&fields)[N])
{
    for (const Field<Record>& f : fields)
        if (f.size != 2 && f.size != 4)
            return false;
    return true;
}
static_assert(TwoOrFour(HeaderFields) && TwoOrFour(ContactFields) && TwoOrFour(ModuleFields) &&
                  TwoOrFour(SettingsFields) && TwoOrFour(EventFields),
              "fields of two or four bytes");

// The fields of the table from the record's bytes at p, and into bytes.
template <typename Record, size_t N>
void GetFields(const unsigned char* p, const Field<Record> (&fields)[N], Record* out)
{
    // Every record is read this way, the history's too: the fields are all
    // of four bytes but the event type's two.
    for (const Field<Record>& f : fields)
        out->*f.member = f.size == 4 ? Le32(p + f.offset) : Le16(p + f.offset);
}

template <typename Record, size_t N>
void PutFields(const Record& r, const Field<Record> (&fields)[N], std::string* bytes)
{
    // Only ever grows the bytes, so what is already there (the signature) stays, and gaps between
    // the fields are zero.
    if (bytes->size() < EndOf(fields))
        bytes->resize(EndOf(fields), '\0');
    for (const Field<Record>& f : fields)
        for (uint32_t i = 0; i < f.size; ++i)
            (*bytes)[f.offset + i] = static_cast<char>((r.*f.member >> (8 * i)) & 0xFF);
}

// The record's fields written into its bytes at p, which hold them.
void Store32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
    p[3] = static_cast<unsigned char>(v >> 24);
}

template <typename Record, size_t N>
void PutFieldsAt(const Record& r, const Field<Record> (&fields)[N], unsigned char* p)
{
    for (const Field<Record>& f : fields) {
        const uint32_t v = r.*f.member;
        if (f.size == 4) {
            Store32(p + f.offset, v);
        } else {
            p[f.offset] = static_cast<unsigned char>(v & 0xFF);
            p[f.offset + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
        }
    }
}

// A record's bytes: its signature, then the table's fields.
template <typename Record, size_t N>
std::string Encode(uint32_t signature, const Record& r, const Field<Record> (&fields)[N])
{
    std::string out;
    Put32(&out, signature);
    // The offsets in the table count from the record's start, signature included, so the fields
    // are put into place rather than appended.
    PutFields(r, fields, &out);
    return out;
}

std::string At(uint32_t ofs)
{
    return "at offset " + std::to_string(ofs);
}

// The result is always false, so that a reader can fill the fault and give up in one return
// statement. fault must not be null.
bool Refuse(Fault* fault, FaultStatus status, uint32_t ofs, const std::string& message)
{
    *fault = {status, ofs, message};
    return false;
}

// Whether size bytes from ofs lie inside the used space; 0 is never a record.
bool Inside(View used, uint32_t ofs, uint64_t size)
{
    // The sum is made in 64 bits: 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and pass. The
    // lower bound refuses links into the header as well as 0.
    return ofs >= HeaderSize && uint64_t{ofs} + size <= used.size;
}

// The check each reader makes before it touches a record. The bounds come first, because reading
// the signature already needs the bytes to be there; size covers the fixed part only, so a
// variable part needs a check of its own.
bool Record(View used, uint32_t ofs, uint32_t size, uint32_t signature, const char* what, Fault* fault)
{
    if (!Inside(used, ofs, size))
        return Refuse(fault, FaultStatus::Damaged, ofs,
                      std::string("a ") + what + " " + At(ofs) + " lies outside the profile's used space (" +
                          std::to_string(used.size) + " bytes)");
    if (Le32(used.data + ofs) != signature)
        return Refuse(fault, FaultStatus::Damaged, ofs, std::string("the ") + what + " " + At(ofs) + " has a wrong signature");
    return true;
}

}  // namespace

bool ReadHeader(View file, Header* out, Fault* fault)
{
    if (file.size < HeaderSize || memcmp(file.data, Signature, sizeof Signature) != 0) {
        // Cut short inside its header, a file that starts with the signature is a damaged profile.
        bool signature = file.size >= sizeof Signature && memcmp(file.data, Signature, sizeof Signature) == 0;
        return Refuse(fault, signature ? FaultStatus::BadHeader : FaultStatus::NotAProfile, 0,
                      "it does not start with the messenger's profile signature");
    }
    GetFields(file.data, HeaderFields, out);
    if (out->version != Version) {
        // Room for "0x", eight digits and the ending zero, 11 bytes in all.
        char text[16];
        snprintf(text, sizeof text, "0x%08X", out->version);
        return Refuse(fault, FaultStatus::OtherVersion, FieldAt(&Header::version),
                      std::string("it was written by another version of the messenger's database driver (") + text +
                          "; this program reads 0x00000700 only), or it is encrypted");
    }
    // Both bounds are allowed values: a used space that ends right after the header, or one that
    // fills the file.
    if (out->ofsFileEnd < HeaderSize || out->ofsFileEnd > file.size)
        return Refuse(fault, FaultStatus::BadHeader, FieldAt(&Header::ofsFileEnd),
                      "its header puts the end of the used space at " + std::to_string(out->ofsFileEnd) +
                          ", but the file holds " + std::to_string(file.size) + " bytes");
    return true;
}

View UsedSpace(View file, const Header& h)
{
    // The header may be ahead of the file: Editor::Allocate moves ofsFileEnd on while the new
    // records are still in the editor's tail. With 8192 bytes in the file and an end at 9000, the
    // view stops at 8192.
    return {file.data, h.ofsFileEnd < file.size ? size_t{h.ofsFileEnd} : file.size};
}

bool ReadContact(View used, uint32_t ofs, ContactRecord* out, Fault* fault)
{
    if (!Record(used, ofs, ContactSize, ContactSignature, "contact", fault))
        return false;
    GetFields(used.data + ofs, ContactFields, out);
    return true;
}

// Checked in two steps, since the name's length is itself in the fixed part. out is touched only
// when both have passed.
bool ReadModule(View used, uint32_t ofs, ModuleRecord* out, Fault* fault)
{
    if (!Record(used, ofs, ModuleFixedSize, ModuleSignature, "module name", fault))
        return false;
    uint8_t length = used.data[ofs + ModuleLengthAt];
    if (!Inside(used, ofs, ModuleFixedSize + uint64_t{length}))
        return Refuse(fault, FaultStatus::Damaged, ofs, "the module name " + At(ofs) + " runs past the profile's used space");
    GetFields(used.data + ofs, ModuleFields, out);
    out->name.assign(reinterpret_cast<const char*>(used.data + ofs + ModuleFixedSize), length);
    return true;
}

bool ReadSettingsHead(View used, uint32_t ofs, SettingsRecord* out, Fault* fault)
{
    if (!Record(used, ofs, SettingsFixedSize, SettingsSignature, "settings block", fault))
        return false;
    GetFields(used.data + ofs, SettingsFields, out);
    if (!Inside(used, ofs, SettingsFixedSize + uint64_t{out->cbBlob}))
        return Refuse(fault, FaultStatus::Damaged, ofs,
                      "the settings block " + At(ofs) + " claims " + std::to_string(out->cbBlob) +
                          " bytes, past the profile's used space");
    return true;
}

bool SettingPastBlock(uint32_t ofs, const char* what, Fault* fault)
{
    return Refuse(fault, FaultStatus::Damaged, ofs,
                  std::string("a setting ") + what + " in the settings block " + At(ofs) + " runs past the block");
}

bool ReadSettings(View used, uint32_t ofs, SettingsRecord* out, std::vector<Setting>* settings, Fault* fault)
{
    if (!ReadSettingsHead(used, ofs, out, fault))
        return false;
    if (settings == nullptr)
        return ReadSettingsInPlace(used, ofs, *out, fault, [](const SettingInFile&) {});
    // The settings of the block read before are written over, so that a walk
    // reuses their space.
    size_t count = 0;
    const bool whole = ReadSettingsInPlace(used, ofs, *out, fault, [&](const SettingInFile& in) {
        if (count == settings->size())
            settings->emplace_back();
        Setting& s = (*settings)[count++];
        s.name.assign(in.name);
        s.type = in.type;
        s.value.assign(in.value);
    });
    settings->resize(count);
    return whole;
}

namespace {

// The event chain of the contact at contactOfs, each event handed to noted
// (its offset and the bytes it takes, its blob included) once it reads well.
template <typename Noted>
bool WalkEventChain(View used, uint32_t contactOfs, const ContactRecord& contact, Fault* fault, Noted noted)
{
    // The history is most of a profile: each event's fixed fields are read
    // where they lie, with nothing made for it, and the reasons for a
    // refusal are put together only for the event refused.
    constexpr uint32_t PrevAt = FieldAt(&EventRecord::ofsPrev), NextAt = FieldAt(&EventRecord::ofsNext),
                       BlobAt = FieldAt(&EventRecord::cbBlob);
    static_assert(EventFixedSize >= BlobAt + 4, "the fields read lie inside the fixed part");
    uint32_t previous = contactOfs, ofs = contact.ofsFirstEvent;
    // Each event takes at least EventFixedSize bytes, so no more can fit.
    const size_t most = used.size / EventFixedSize;
    for (size_t seen = 0; ofs != 0; ++seen) {
        if (seen > most)
            return Refuse(fault, FaultStatus::Damaged, contactOfs, "the events of the contact " + At(contactOfs) + " loop");
        if (!Inside(used, ofs, EventFixedSize) || Le32(used.data + ofs) != EventSignature)
            return Record(used, ofs, EventFixedSize, EventSignature, "event", fault);
        const unsigned char* event = used.data + ofs;
        if (Le32(event + PrevAt) != previous)
            return Refuse(fault, FaultStatus::Damaged, ofs,
                          "the event " + At(ofs) + " does not link back to the one before it");
        const uint64_t size = EventFixedSize + uint64_t{Le32(event + BlobAt)};
        if (!Inside(used, ofs, size))
            return Refuse(fault, FaultStatus::Damaged, ofs, "the event " + At(ofs) + " runs past the profile's used space");
        noted(ofs, size);
        previous = ofs;
        ofs = Le32(event + NextAt);
    }
    return true;
}

}  // namespace

bool WalkEvents(View used, uint32_t contactOfs, const ContactRecord& contact, Fault* fault)
{
    return WalkEventChain(used, contactOfs, contact, fault, [](uint32_t, uint64_t) {});
}

std::string EncodeHeader(const Header& h)
{
    // The file's signature is a row of bytes rather than a number, so Encode does not serve here.
    std::string out(reinterpret_cast<const char*>(Signature), sizeof Signature);
    PutFields(h, HeaderFields, &out);
    return out;
}

std::string EncodeContact(const ContactRecord& c)
{
    return Encode(ContactSignature, c, ContactFields);
}

void EncodeContactAt(const ContactRecord& c, unsigned char* out)
{
    Store32(out, ContactSignature);
    PutFieldsAt(c, ContactFields, out);
}

std::string EncodeModule(const ModuleRecord& m)
{
    std::string out = Encode(ModuleSignature, m, ModuleFields);
    // The length is one byte, so the name may have at most 255: one of 300 would be written with
    // length 44. Editor::WriteSetting refuses longer names before they get here.
    out.push_back(static_cast<char>(m.name.size()));
    out += m.name;
    return out;
}

std::string EncodeEvent(const EventRecord& e)
{
    // Gives the fixed part only; the cbBlob bytes of the event's own data are not in EventRecord
    // and have to follow it.
    return Encode(EventSignature, e, EventFields);
}

uint32_t SettingsSpace(const std::vector<Setting>& settings)
{
    // Starts at 1 for the zero that ends the list. One setting with a 4-byte name, type 2 and a
    // 2-byte value takes 1 + 4 + 1 + 2 = 8 bytes, so the list takes 9. It must agree with what
    // EncodeSettings writes.
    uint32_t space = 1;
    for (const Setting& s : settings)
        space += 1 + static_cast<uint32_t>(s.name.size()) + 1 + (s.type >= VariableLength ? 2 : 0) +
                 static_cast<uint32_t>(s.value.size());
    return space;
}

uint32_t ReserveFor(uint32_t space)
{
    // Rounds up to whole steps: BlobStep stays as it is, and BlobStep + 1 becomes two steps.
    return (space + BlobStep - 1) / BlobStep * BlobStep;
}

std::string EncodeSettings(const SettingsRecord& r, const std::vector<Setting>& settings)
{
    std::string out(SettingsFixedSize + size_t{r.cbBlob}, '\0');
    EncodeSettingsAt(r, settings, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

void EncodeSettingsAt(const SettingsRecord& r, const std::vector<Setting>& settings, unsigned char* out)
{
    if (SettingsSpace(settings) > r.cbBlob) {
        // Settings that do not fit are cut at the block's end, never written past it.
        std::string whole(SettingsFixedSize + size_t{SettingsSpace(settings)}, '\0');
        EncodeSettingsAt({r.ofsNext, r.ofsModuleName, SettingsSpace(settings)}, settings,
                         reinterpret_cast<unsigned char*>(whole.data()));
        PutFieldsAt(r, SettingsFields, reinterpret_cast<unsigned char*>(whole.data()));
        memcpy(out, whole.data(), SettingsFixedSize + size_t{r.cbBlob});
        return;
    }
    Store32(out, SettingsSignature);
    PutFieldsAt(r, SettingsFields, out);
    unsigned char* p = out + SettingsFixedSize;
    for (const Setting& s : settings) {
        *p++ = static_cast<unsigned char>(s.name.size());
        memcpy(p, s.name.data(), s.name.size());
        p += s.name.size();
        *p++ = s.type;
        if (s.type >= VariableLength) {
            *p++ = static_cast<unsigned char>(s.value.size() & 0xFF);
            *p++ = static_cast<unsigned char>(s.value.size() >> 8);
        }
        memcpy(p, s.value.data(), s.value.size());
        p += s.value.size();
    }
    // The ending zero and the reserve past it.
    memset(p, 0, static_cast<size_t>(out + SettingsFixedSize + r.cbBlob - p));
}

std::string FixedValue(uint8_t type, uint32_t number)
{
    std::string out;
    // The type is the number of bytes, lowest first: 300 as type 2 gives 2C 01, and as type 1 only
    // 2C. Bytes past the fourth are zero, as a shift by 32 or more is undefined.
    for (uint8_t i = 0; i < type; ++i)
        out.push_back(static_cast<char>(i < 4 ? (number >> (8 * i)) & 0xFF : 0));
    return out;
}

uint32_t NumberOf(const Setting& s)
{
    uint32_t v = 0;
    // Reads at most four bytes and does not look at the type, so the text "1" gives 49. Without
    // the cast to unsigned char, a byte of 0x80 or more could spread its sign over the higher
    // bits.
    for (size_t i = 0; i < s.value.size() && i < 4; ++i)
        v |= uint32_t{static_cast<unsigned char>(s.value[i])} << (8 * i);
    return v;
}

namespace {

// The offsets already met: a record met twice is a chain that loops, or two
// chains that share a record. A whole walk keeps them in a table of its own
// (open addressing, at most half full), sized for the records it meets, not
// for the bytes of the file; a short walk in a set. A whole walk also notes
// each record's space, for Overlapping.
class Seen {
public:
    explicit Seen(uint32_t limit, bool sparse = false) : limit_(limit), whole_(!sparse) {}
    bool First(uint32_t ofs)
    {
        if (ofs >= limit_ || ofs == 0)
            return true;   // outside: the record's own check says so
        if (!whole_)
            return few_.insert(ofs).second;
        if ((count_ + 1) * 2 > table_.size())
            Grow(table_.empty() ? 1024 : table_.size() * 2);
        const size_t mask = table_.size() - 1;
        for (size_t i = Slot(ofs, mask);; i = (i + 1) & mask) {
            if (table_[i] == ofs)
                return false;
            if (table_[i] == 0) {
                table_[i] = ofs;
                ++count_;
                return true;
            }
        }
    }

    // Notes the space a record takes, for Overlapping.
    void Extent(uint32_t at, uint64_t size, const char* what)
    {
        if (whole_)
            Extent(at, size, Kind(what));
    }
    // The same for a kind numbered once by Kind, for a walk of many records.
    void Extent(uint32_t at, uint64_t size, uint32_t kind)
    {
        if (whole_)
            extents_.push_back({at, kind, at + size});
    }
    // The kind as a number, so that a span takes 16 bytes.
    uint32_t Kind(const char* what)
    {
        uint32_t kind = 0;
        while (kind < kinds_.size() && kinds_[kind] != what)
            ++kind;
        if (kind == kinds_.size())
            kinds_.push_back(what);
        return kind;
    }
    // Whether two of the records noted share bytes: a write into one would
    // overwrite the other. The file's own bounds are each record's check.
    // The records of kind last, when given, are taken as noted after all the
    // others (each kind in its own order), as the walk that noted them did.
    bool Overlapping(Fault* fault, uint32_t last = UINT32_MAX)
    {
        // Sound profiles are the rule: the question is answered first in
        // the walk's order sorted by offsets (a radix sort, stable); only a
        // profile that fails it is sorted as before, so that the refusal
        // names the same two records it always named.
        if (!AnyOverlap())
            return false;
        std::stable_partition(extents_.begin(), extents_.end(), [last](const Span& s) { return s.kind != last; });
        std::sort(extents_.begin(), extents_.end(),
                  [](const Span& a, const Span& b) { return a.at < b.at; });
        for (size_t i = 1; i < extents_.size(); ++i) {
            if (extents_[i].at < extents_[i - 1].end) {
                Refuse(fault, FaultStatus::Damaged, extents_[i - 1].at,
                       std::string("the ") + kinds_[extents_[i - 1].kind] + " " + At(extents_[i - 1].at) +
                           " reaches over the " + kinds_[extents_[i].kind] + " " + At(extents_[i].at));
                return true;
            }
        }
        return false;
    }

    // Room for the records a walk of that many contacts notes, mostly, and
    // for the offsets of the contacts and settings blocks among them.
    void Expect(size_t records, size_t chained)
    {
        if (!whole_)
            return;
        extents_.reserve(records);
        // At most half full, and no larger than the offsets the file can hold.
        size_t slots = 1024;
        while (slots < chained * 2 && slots < limit_ / 8)
            slots *= 2;
        if (slots > table_.size())
            Grow(slots);
    }

private:
    struct Span {
        uint32_t at;
        uint32_t kind;               // its index in kinds_
        uint64_t end;
    };

    // Whether two noted records share bytes, in any order.
    bool AnyOverlap() const
    {
        const size_t n = extents_.size();
        if (n < 2)
            return false;
        // Each record was noted once it was found inside the used space, which
        // a 32-bit offset bounds: its start and end are a key of 64 bits,
        // sorted by the start in two passes of 16 bits.
        std::vector<uint64_t> keys(n), other(n);
        for (size_t i = 0; i < n; ++i) {
            if (extents_[i].end > UINT32_MAX)
                return true;   // none is; were one, the sort by offsets says what it is
            keys[i] = uint64_t{extents_[i].at} << 32 | extents_[i].end;
        }
        constexpr int Bits = 16;
        constexpr uint64_t Digit = (uint64_t{1} << Bits) - 1;
        // The counts of a pass cost as much as a sort of a few thousand
        // keys: a small profile's are sorted by comparison.
        constexpr size_t FewKeys = 8192;
        std::vector<uint32_t> count(n < FewKeys ? 0 : Digit + 2);
        if (n < FewKeys)
            std::sort(keys.begin(), keys.end());
        for (int shift = 32; n >= FewKeys && shift < 64; shift += Bits) {
            std::fill(count.begin(), count.end(), 0);
            for (uint64_t k : keys)
                ++count[((k >> shift) & Digit) + 1];
            for (size_t d = 1; d < count.size(); ++d)
                count[d] += count[d - 1];
            for (uint64_t k : keys)
                other[count[(k >> shift) & Digit]++] = k;
            keys.swap(other);
        }
        // Sorted by start, a record that reaches over any other reaches over the next.
        for (size_t i = 1; i < n; ++i)
            if ((keys[i] >> 32) < (keys[i - 1] & UINT32_MAX))
                return true;
        return false;
    }
    static size_t Slot(uint32_t ofs, size_t mask) { return (ofs * size_t{0x9E3779B1u} >> 7) & mask; }
    void Grow(size_t slots)
    {
        std::vector<uint32_t> old(slots, 0);
        old.swap(table_);
        const size_t mask = table_.size() - 1;
        for (uint32_t ofs : old) {
            if (ofs == 0)
                continue;
            size_t i = Slot(ofs, mask);
            while (table_[i] != 0)
                i = (i + 1) & mask;
            table_[i] = ofs;
        }
    }

    uint32_t limit_;
    bool whole_;
    std::vector<uint32_t> table_;   // the offsets met; 0, never a record's, marks a free slot
    size_t count_ = 0;
    std::unordered_set<uint32_t> few_;
    std::vector<const char*> kinds_;   // what each kind of record is called
    std::vector<Span> extents_;
};

// Reads the settings blocks from first on, to out or, with a sink, to the
// sink; modules holds the module chain's names by offset. Each block is read
// into block, whose space the next one reuses.
bool ReadChainOfBlocks(View used, uint32_t first, uint32_t owner,
                       const std::unordered_map<uint32_t, std::string>& modules, Seen* seen, const Contact* contact,
                       const SettingSink* sink, Block& block, std::vector<Block>* out, Fault* fault,
                       std::vector<BlockPlace>* places = nullptr)
{
    for (uint32_t b = first; b != 0;) {
        if (!seen->First(b))
            return Refuse(fault, FaultStatus::Damaged, b,
                          "the settings of the contact " + At(owner) + " loop, or are another's (at offset " +
                              std::to_string(b) + ")");
        block.at = b;
        // An empty sink only asks for the check: the settings are not copied.
        const bool checkOnly = sink != nullptr && !*sink;
        if (!ReadSettings(used, b, &block.record, checkOnly ? nullptr : &block.settings, fault))
            return false;
        seen->Extent(b, SettingsFixedSize + uint64_t{block.record.cbBlob}, "settings block");
        auto name = modules.find(block.record.ofsModuleName);
        if (name == modules.end())
            return Refuse(fault, FaultStatus::Damaged, b,
                          "the settings block " + At(b) + " names a module (at offset " +
                              std::to_string(block.record.ofsModuleName) + ") that is not in the module list");
        block.module = name->second;
        if (places != nullptr)
            places->push_back({owner, b});
        b = block.record.ofsNext;
        if (sink == nullptr)
            out->push_back(block);
        else if (!checkOnly)
            for (const Setting& s : block.settings)
                (*sink)(*contact, block, s);
    }
    return true;
}

bool ReadContactWithSettings(View used, uint32_t ofs, const std::unordered_map<uint32_t, std::string>& modules,
                             Seen* seen, const SettingSink* sink, Block& scratch, Contact* out, Fault* fault,
                             std::vector<BlockPlace>* places)
{
    out->at = ofs;
    out->blocksRead = sink == nullptr;
    if (!ReadContact(used, ofs, &out->record, fault))
        return false;
    // The walk goes from record to record through the file, each read only
    // once the one before it named it: the first event and the next
    // contact, which come after these settings, are asked of the memory
    // now, the contact with the bytes after it, where the driver puts its
    // settings.
    constexpr uint32_t Line = 64, Ahead = 8 * Line;
    if (Inside(used, out->record.ofsFirstEvent, 4))
        __builtin_prefetch(used.data + out->record.ofsFirstEvent);
    for (uint32_t next = out->record.ofsNext, at = next; at - next < Ahead && Inside(used, at, 4); at += Line)
        __builtin_prefetch(used.data + at);
    seen->Extent(ofs, ContactSize, "contact");
    return ReadChainOfBlocks(used, out->record.ofsFirstSettings, ofs, modules, seen, out, sink, scratch,
                             &out->blocks, fault, places);
}

}  // namespace

bool ReadBlocks(View used, uint32_t first, const std::unordered_map<uint32_t, std::string>& modules,
                std::vector<Block>* out, Fault* fault)
{
    // A set, as one contact's chain is short and a bit for every byte of the used space would cost
    // far more on each call.
    Seen seen(static_cast<uint32_t>(used.size), true);
    Block scratch;
    // A contact without settings has first 0: the result is then an empty list and true.
    out->clear();
    return ReadChainOfBlocks(used, first, first, modules, &seen, nullptr, nullptr, scratch, out, fault);
}

namespace {

// The walk of ReadProfile, CheckProfile and WalkProfile: without a sink the
// contacts keep their blocks; an empty sink only checks the settings, and
// notes the blocks' places in places when it is given.
bool ReadAll(View file, Profile* out, Fault* fault, const SettingSink* sink, std::vector<BlockPlace>* places = nullptr)
{
    *out = Profile{};
    if (!ReadHeader(file, &out->header, fault))
        return false;
    const View used = UsedSpace(file, out->header);
    Seen seen(static_cast<uint32_t>(used.size));
    seen.Extent(0, HeaderSize, "header");
    for (uint32_t m = out->header.ofsFirstModuleName; m != 0;) {
        if (!seen.First(m))
            return Refuse(fault, FaultStatus::Damaged, m, "the module list loops");
        ModuleRecord record;
        if (!ReadModule(used, m, &record, fault))
            return false;
        seen.Extent(m, ModuleFixedSize + uint64_t{record.name.size()}, "module name");
        out->modules.emplace_back(m, record.name);
        m = record.ofsNext;
    }
    std::unordered_map<uint32_t, std::string> modules;
    for (const auto& m : out->modules)
        modules.emplace(m.first, m.second);
    if (out->header.ofsUser == 0)
        return Refuse(fault, FaultStatus::Damaged, FieldAt(&Header::ofsUser), "its header names no user contact");
    seen.First(out->header.ofsUser);
    Block scratch;
    if (places != nullptr)
        places->clear();
    // A walk that hands the settings on is a read only: the history is not
    // touched. Before a write, the events count as the records they are, so
    // that no new record or grown block is put over one. Each contact's are
    // walked right after its settings, where the driver puts them, in one
    // pass over the file; a broken chain of them is told only after every
    // contact and settings block read well, as a walk of the history after
    // them all finds it.
    const bool history = sink == nullptr || !*sink;
    const uint32_t event = history ? seen.Kind("event") : UINT32_MAX;
    auto note = [&seen, event](uint32_t at, uint64_t size) { seen.Extent(at, size, event); };
    Fault historyFault;
    bool historyBroken = false;
    auto walkHistory = [&](const Contact& c) {
        if (history && !historyBroken && !WalkEventChain(used, c.at, c.record, &historyFault, note))
            historyBroken = true;
    };
    if (!ReadContactWithSettings(used, out->header.ofsUser, modules, &seen, sink, scratch, &out->user, fault, places))
        return false;
    walkHistory(out->user);
    // A count past what the file can hold is a fault the walk finds.
    out->contacts.reserve(std::min<size_t>(out->header.contactCount, used.size / ContactSize));
    // A contact and its few settings blocks, and before a write its events.
    seen.Expect(out->contacts.capacity() * (sink == nullptr || !*sink ? 16 : 4) + out->modules.size() + 8,
                out->contacts.capacity() * 4 + out->modules.size() + 8);
    for (uint32_t c = out->header.ofsFirstContact; c != 0;) {
        if (!seen.First(c))
            return Refuse(fault, FaultStatus::Damaged, c, "the contact list loops (at offset " + std::to_string(c) + ")");
        Contact contact;
        if (!ReadContactWithSettings(used, c, modules, &seen, sink, scratch, &contact, fault, places))
            return false;
        walkHistory(contact);
        c = contact.record.ofsNext;
        out->contacts.push_back(std::move(contact));
    }
    if (out->contacts.size() != out->header.contactCount)
        return Refuse(fault, FaultStatus::Damaged, FieldAt(&Header::contactCount),
                      "its header counts " + std::to_string(out->header.contactCount) +
                          " contacts, but the contact list holds " + std::to_string(out->contacts.size()));
    if (historyBroken) {
        *fault = historyFault;
        return false;
    }
    return !seen.Overlapping(fault, event);
}

}  // namespace

bool ReadProfile(View file, Profile* out, Fault* fault)
{
    return ReadAll(file, out, fault, nullptr);
}

bool CheckProfile(View file, Profile* out, Fault* fault)
{
    const SettingSink checkOnly;
    return ReadAll(file, out, fault, &checkOnly);
}

bool CheckProfile(View file, Profile* out, Fault* fault, std::vector<BlockPlace>* blocks)
{
    const SettingSink checkOnly;
    return ReadAll(file, out, fault, &checkOnly, blocks);
}

bool WalkProfile(View file, Profile* out, Fault* fault, const SettingSink& sink)
{
    return ReadAll(file, out, fault, &sink);
}

std::string NewProfileBytes()
{
    Header h;
    // The user contact follows the header directly, which holds only as long as EncodeHeader gives
    // exactly HeaderSize bytes.
    h.ofsUser = HeaderSize;
    h.ofsFileEnd = HeaderSize + ContactSize;
    std::string out = EncodeHeader(h) + EncodeContact(ContactRecord{});
    // The file is longer than its used space: ofsFileEnd stays at the end of the user contact, and
    // the zeros after it are room for the records Editor::Allocate places next.
    out.resize(FileStep, '\0');
    return out;
}

}  // namespace devhost::profile::dat
