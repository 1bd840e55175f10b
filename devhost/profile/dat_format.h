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

constexpr uint32_t HeaderSize = 44;
constexpr uint32_t ContactSize = 32;
constexpr uint32_t ModuleFixedSize = 9;      // signature, ofsNext, length byte; the name follows
constexpr uint32_t SettingsFixedSize = 16;   // signature, ofsNext, ofsModuleName, cbBlob; the settings follow
constexpr uint32_t EventFixedSize = 30;      // up to the blob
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

// One setting as the file holds it.
struct Setting {
    std::string name;
    uint8_t type = 0;
    std::string value;               // a fixed type's bytes (little-endian), or a variable type's bytes
};

// The file's bytes, as far as they are there.
struct Bytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// Each reader: false, with error set, when the record at ofs does not lie
// wholly inside the used space (limit), or its signature is wrong.
bool ReadHeader(Bytes file, Header* out, std::string* error);
bool ReadContact(Bytes file, uint32_t limit, uint32_t ofs, ContactRecord* out, std::string* error);
bool ReadModule(Bytes file, uint32_t limit, uint32_t ofs, ModuleRecord* out, std::string* error);
// Also reads the settings, which must end inside cbBlob; with settings null
// it only checks them.
bool ReadSettings(Bytes file, uint32_t limit, uint32_t ofs, SettingsRecord* out, std::vector<Setting>* settings,
                  std::string* error);
// Walks the event chain of the contact at ofs from its first event, checking
// each event's signature, back link and extent, without reading the blobs;
// false, with error set, when the chain is broken.
bool WalkEvents(Bytes file, uint32_t limit, uint32_t contactOfs, const ContactRecord& contact, std::string* error);

// The writers: each record's bytes as the file holds them.
std::string EncodeHeader(const Header& h);
std::string EncodeContact(const ContactRecord& c);
std::string EncodeModule(const ModuleRecord& m);
// The block's header and its settings, with the ending zero, cbBlob long
// (the rest zero); settings must fit (SettingsSpace).
std::string EncodeSettings(const SettingsRecord& r, const std::vector<Setting>& settings);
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
// their settings; false, with error set, at the first fault: a wrong
// signature or version, a used space past the file, a chain that leaves it,
// loops or meets a wrong record, a setting past its block, a block of a
// module the chain lacks, a header count that does not match. With a sink,
// every setting is checked and handed to it, and the contacts keep no
// blocks (blocksRead false); an empty sink only checks them.
bool ReadProfile(Bytes file, Profile* out, std::string* error, const SettingSink* sink = nullptr);

// Reads the settings blocks of the contact whose first block is at first,
// from a profile ReadProfile took; false, with error set, when they are broken.
bool ReadBlocks(Bytes file, uint32_t limit, uint32_t first, const std::unordered_map<uint32_t, std::string>& modules,
                std::vector<Block>* out, std::string* error);

// A new profile's bytes: the header and the user, no module, padded to FileStep.
std::string NewProfileBytes();

}  // namespace devhost::profile::dat
