// The messenger's profile file (NAME.dat): its records, each read by one
// function that checks the record against the file before trusting a field of
// it, and each written by one function; and the whole profile read into a
// model of what a program of contacts and settings needs. Message history is
// never read: an event chain is only walked over when asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace devhost::profile::dat {

// The first 16 bytes of every profile: "Miranda ICQ DB", NUL, 0x1A.
constexpr unsigned char Signature[16] = {'M', 'i', 'r', 'a', 'n', 'd', 'a', ' ', 'I', 'C', 'Q', ' ', 'D', 'B', 0, 0x1A};
// The driver version this program reads and writes.
constexpr uint32_t Version = 0x00000700;

constexpr uint32_t ContactSignature = 0x43DECADE;
constexpr uint32_t ModuleSignature = 0x4DDECADE;
constexpr uint32_t SettingsSignature = 0x53DECADE;
constexpr uint32_t EventSignature = 0x45DECADE;

// The driver reserves a settings block's space in these steps, and grows the
// file in the larger ones, zero-filled past the used space.
constexpr uint32_t BlobStep = 128;
constexpr uint32_t FileStep = 65536;

// Setting types. A type below VariableLength is a value of that many bytes;
// from VariableLength on, a WORD length and that many bytes.
constexpr uint8_t TypeByte = 1;
constexpr uint8_t TypeWord = 2;
constexpr uint8_t TypeDword = 4;
constexpr uint8_t VariableLength = 0x80;
constexpr uint8_t TypeUtf8 = 253;
constexpr uint8_t TypeBlob = 254;
constexpr uint8_t TypeAnsi = 255;

struct Header {
    uint32_t version = Version;
    uint32_t ofsFileEnd = 0;         // the end of the used space; new structures go here
    uint32_t slackSpace = 0;         // bytes left unused by moved structures
    uint32_t contactCount = 0;       // without the user
    uint32_t ofsFirstContact = 0;
    uint32_t ofsUser = 0;
    uint32_t ofsFirstModuleName = 0;
};

struct ContactRecord {
    uint32_t ofsNext = 0;
    uint32_t ofsFirstSettings = 0;
    uint32_t eventCount = 0;
    uint32_t ofsFirstEvent = 0;
    uint32_t ofsLastEvent = 0;
    uint32_t ofsFirstUnreadEvent = 0;
    uint32_t timestampFirstUnread = 0;
};

struct ModuleRecord {
    uint32_t ofsNext = 0;
    std::string name;
};

struct SettingsRecord {
    uint32_t ofsNext = 0;            // the contact's next module
    uint32_t ofsModuleName = 0;
    uint32_t cbBlob = 0;             // the space reserved for the settings
};

struct EventRecord {
    uint32_t ofsPrev = 0;            // the first event's: the contact's own offset
    uint32_t ofsNext = 0;
    uint32_t ofsModuleName = 0;
    uint32_t timestamp = 0;
    uint32_t flags = 0;
    uint32_t eventType = 0;          // a WORD in the file
    uint32_t cbBlob = 0;             // the blob's bytes, which follow the record
};

// A field of a record: where it lies from the record's start, how many bytes
// it takes (little-endian), and the member that holds it.
template <typename Record>
struct Field {
    uint32_t offset;
    uint32_t size;
    uint32_t Record::*member;
};

// Each record's layout, written once for reading and writing it. Every
// record starts with its signature (the header with the 16 bytes of
// Signature, the others with a DWORD); a module name's length byte and name
// follow its fields, a settings block's settings and an event's blob theirs.
inline constexpr Field<Header> HeaderFields[] = {
    {16, 4, &Header::version},         {20, 4, &Header::ofsFileEnd},      {24, 4, &Header::slackSpace},
    {28, 4, &Header::contactCount},    {32, 4, &Header::ofsFirstContact}, {36, 4, &Header::ofsUser},
    {40, 4, &Header::ofsFirstModuleName},
};
inline constexpr Field<ContactRecord> ContactFields[] = {
    {4, 4, &ContactRecord::ofsNext},          {8, 4, &ContactRecord::ofsFirstSettings},
    {12, 4, &ContactRecord::eventCount},      {16, 4, &ContactRecord::ofsFirstEvent},
    {20, 4, &ContactRecord::ofsLastEvent},    {24, 4, &ContactRecord::ofsFirstUnreadEvent},
    {28, 4, &ContactRecord::timestampFirstUnread},
};
inline constexpr Field<ModuleRecord> ModuleFields[] = {
    {4, 4, &ModuleRecord::ofsNext},
};
inline constexpr Field<SettingsRecord> SettingsFields[] = {
    {4, 4, &SettingsRecord::ofsNext}, {8, 4, &SettingsRecord::ofsModuleName}, {12, 4, &SettingsRecord::cbBlob},
};
inline constexpr Field<EventRecord> EventFields[] = {
    {4, 4, &EventRecord::ofsPrev},   {8, 4, &EventRecord::ofsNext}, {12, 4, &EventRecord::ofsModuleName},
    {16, 4, &EventRecord::timestamp}, {20, 4, &EventRecord::flags}, {24, 2, &EventRecord::eventType},
    {26, 4, &EventRecord::cbBlob},
};

// Whether the table's fields lie back to back from start, in its order.
template <typename Record, size_t N>
constexpr bool BackToBack(const Field<Record> (&fields)[N], uint32_t start)
{
    for (const Field<Record>& f : fields) {
        if (f.offset != start)
            return false;
        start += f.size;
    }
    return true;
}
static_assert(BackToBack(HeaderFields, sizeof Signature) && BackToBack(ContactFields, 4) &&
                  BackToBack(ModuleFields, 4) && BackToBack(SettingsFields, 4) && BackToBack(EventFields, 4),
              "every field follows the signature or the field before it");

// Where the table's fields end.
template <typename Record, size_t N>
constexpr uint32_t EndOf(const Field<Record> (&fields)[N])
{
    uint32_t end = 0;
    for (const Field<Record>& f : fields)
        end = f.offset + f.size > end ? f.offset + f.size : end;
    return end;
}

// The offset of a member's field from its record's start.
template <typename Record, size_t N>
constexpr uint32_t OffsetIn(const Field<Record> (&fields)[N], uint32_t Record::*member)
{
    for (const Field<Record>& f : fields)
        if (f.member == member)
            return f.offset;
    return 0;
}
constexpr uint32_t FieldAt(uint32_t Header::*m) { return OffsetIn(HeaderFields, m); }
constexpr uint32_t FieldAt(uint32_t ContactRecord::*m) { return OffsetIn(ContactFields, m); }
constexpr uint32_t FieldAt(uint32_t ModuleRecord::*m) { return OffsetIn(ModuleFields, m); }
constexpr uint32_t FieldAt(uint32_t SettingsRecord::*m) { return OffsetIn(SettingsFields, m); }
constexpr uint32_t FieldAt(uint32_t EventRecord::*m) { return OffsetIn(EventFields, m); }

constexpr uint32_t HeaderSize = EndOf(HeaderFields);
constexpr uint32_t ContactSize = EndOf(ContactFields);
constexpr uint32_t ModuleLengthAt = EndOf(ModuleFields);    // the name's length byte; the name follows
constexpr uint32_t ModuleFixedSize = ModuleLengthAt + 1;
constexpr uint32_t SettingsFixedSize = EndOf(SettingsFields);   // the settings follow
constexpr uint32_t EventFixedSize = EndOf(EventFields);         // the blob follows
static_assert(HeaderSize == 44 && ContactSize == 32 && ModuleFixedSize == 9 && SettingsFixedSize == 16 &&
              EventFixedSize == 30, "the records as the driver writes them");

// One setting as the file holds it.
struct Setting {
    std::string name;
    uint8_t type = 0;
    std::string value;               // a fixed type's bytes (little-endian), or a variable type's bytes
};

// The file's bytes from its start, as far as they are there; a reader of
// records is given them cut to the used space (UsedSpace), and checks every
// record against that one bound before it trusts a field of it.
struct View {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// Why a file was refused: a profile of no kind this program reads, or one
// that is damaged; the offset where the fault was found (0 in the header),
// and what is wrong, for people.
enum class FaultStatus {
    NotAProfile,     // no signature
    OtherVersion,    // another driver version, or an encrypted profile
    BadHeader,       // a header cut short, or a used space the file does not hold
    Damaged,         // a record, chain or count that is wrong
};
struct Fault {
    FaultStatus status = FaultStatus::Damaged;
    uint32_t offset = 0;
    std::string message;
};

// Reads the header of file; false, with fault set, when its signature,
// version or used space is wrong.
bool ReadHeader(View file, Header* out, Fault* fault);
// The part of file that h counts as used, where every record lies; no more
// than file holds.
View UsedSpace(View file, const Header& h);
// Each reader: false, with fault set, when the record at ofs does not lie
// wholly inside used, or its signature is wrong.
bool ReadContact(View used, uint32_t ofs, ContactRecord* out, Fault* fault);
bool ReadModule(View used, uint32_t ofs, ModuleRecord* out, Fault* fault);
// Also reads the settings, which must end inside cbBlob; with settings null
// it only checks them.
bool ReadSettings(View used, uint32_t ofs, SettingsRecord* out, std::vector<Setting>* settings, Fault* fault);

// One setting where the file holds it: its name and value point into the file.
struct SettingInFile {
    std::string_view name;
    uint8_t type;
    std::string_view value;
};
// The block's own fields, checked as ReadSettings checks them before it
// looks at a setting.
bool ReadSettingsHead(View used, uint32_t ofs, SettingsRecord* out, Fault* fault);
// The fault of a setting (what: "list", "name", "length" or "value") that
// runs past the block at ofs; always false.
bool SettingPastBlock(uint32_t ofs, const char* what, Fault* fault);
// ReadSettings with nothing copied, for the block at ofs whose fields
// ReadSettingsHead has read into head: calls each(const SettingInFile&) for
// every setting, in file order, until the ending zero; a walk that reads
// many blocks and keeps a few of their values reads them so.
template <typename Each>
bool ReadSettingsInPlace(View used, uint32_t ofs, const SettingsRecord& head, Fault* fault, Each&& each)
{
    const unsigned char* blob = used.data + ofs + SettingsFixedSize;
    const uint32_t end = head.cbBlob;
    for (uint32_t at = 0;;) {
        if (at >= end)
            return SettingPastBlock(ofs, "list", fault);   // no ending zero
        const uint8_t nameLength = blob[at];
        if (nameLength == 0)
            return true;
        if (uint64_t{at} + 1 + nameLength + 1 > end)
            return SettingPastBlock(ofs, "name", fault);
        const std::string_view name(reinterpret_cast<const char*>(blob + at + 1), nameLength);
        at += 1 + nameLength;
        const uint8_t type = blob[at++];
        uint32_t valueAt = at, valueLength = type;
        if (type >= VariableLength) {
            if (uint64_t{at} + 2 > end)
                return SettingPastBlock(ofs, "length", fault);
            valueLength = uint32_t{blob[at]} | (uint32_t{blob[at + 1]} << 8);
            valueAt = at + 2;
        }
        if (uint64_t{valueAt} + valueLength > end)
            return SettingPastBlock(ofs, "value", fault);
        each(SettingInFile{name, type, std::string_view(reinterpret_cast<const char*>(blob + valueAt), valueLength)});
        at = valueAt + valueLength;
    }
}
// Walks the event chain of the contact at ofs from its first event, checking
// each event's signature, back link and extent, without reading the blobs;
// false, with fault set, when the chain is broken.
bool WalkEvents(View used, uint32_t contactOfs, const ContactRecord& contact, Fault* fault);

// The writers: each record's bytes as the file holds them.
std::string EncodeHeader(const Header& h);
std::string EncodeContact(const ContactRecord& c);
std::string EncodeModule(const ModuleRecord& m);
// The block's header and its settings, with the ending zero, cbBlob long
// (the rest zero); settings must fit (SettingsSpace).
std::string EncodeSettings(const SettingsRecord& r, const std::vector<Setting>& settings);
// The same bytes written at out, which has room for them: a contact's
// ContactSize, a block's SettingsFixedSize + cbBlob.
void EncodeContactAt(const ContactRecord& c, unsigned char* out);
void EncodeSettingsAt(const SettingsRecord& r, const std::vector<Setting>& settings, unsigned char* out);
// The event's record, without its blob.
std::string EncodeEvent(const EventRecord& e);
// The bytes the settings take in a block, the ending zero included.
uint32_t SettingsSpace(const std::vector<Setting>& settings);
// The space a new block reserves for settings: SettingsSpace rounded up to BlobStep.
uint32_t ReserveFor(uint32_t space);
// A fixed type's value bytes of number.
std::string FixedValue(uint8_t type, uint32_t number);
// A fixed type's value as a number (the low four bytes).
uint32_t NumberOf(const Setting& s);

// The profile as a program of contacts and settings sees it.
struct Block {
    uint32_t at = 0;                 // its offset
    SettingsRecord record;
    std::string module;
    std::vector<Setting> settings;   // in file order
};

struct Contact {
    uint32_t at = 0;                 // its offset: the contact's handle
    ContactRecord record;
    std::vector<Block> blocks;       // in chain order
    bool blocksRead = true;          // false: blocks was left empty, to be read from the file when needed
};

struct Profile {
    Header header;
    std::vector<std::pair<uint32_t, std::string>> modules;   // offset and name, in chain order
    Contact user;
    std::vector<Contact> contacts;                             // in chain order: the newest first
};

// Takes each setting of a profile as it is read: its contact (the user
// first, then the chain's order) and its block.
using SettingSink = std::function<void(const Contact& owner, const Block& block, const Setting& setting)>;

// Reads the header, the module chain, the user and the contact chain with
// their settings; false, with fault set, at the first fault: a wrong
// signature or version, a used space past the file, a chain that leaves it,
// loops or meets a wrong record, a setting past its block, a block of a
// module the chain lacks, a header count that does not match.
bool ReadProfile(View file, Profile* out, Fault* fault);
// As ReadProfile, but every setting is only checked, not copied: the
// contacts keep no blocks (blocksRead false).
bool CheckProfile(View file, Profile* out, Fault* fault);
// Where a settings block lies, and whose it is.
struct BlockPlace {
    uint32_t owner;                  // the contact's offset
    uint32_t at;
};
// As CheckProfile, and every settings block's place noted in blocks, in the
// walk's order (the user's first, then the chain's), for a load that reads
// their settings without walking the profile again.
bool CheckProfile(View file, Profile* out, Fault* fault, std::vector<BlockPlace>* blocks);
// As ReadProfile, but every setting is checked and handed to sink as it is
// read, and the contacts keep no blocks (blocksRead false); an empty sink
// only checks them, as CheckProfile.
bool WalkProfile(View file, Profile* out, Fault* fault, const SettingSink& sink);

// Reads the settings blocks of the contact whose first block is at first,
// from the used space of a profile ReadProfile took; false, with fault set,
// when they are broken.
bool ReadBlocks(View used, uint32_t first, const std::unordered_map<uint32_t, std::string>& modules,
                std::vector<Block>* out, Fault* fault);

// A new profile's bytes: the header and the user, no module, padded to FileStep.
std::string NewProfileBytes();

}  // namespace devhost::profile::dat
