// Changes to the messenger's profile, kept beside its bytes.
#include "devhost/profile/dat_editor.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace devhost::profile::dat {

namespace {

constexpr size_t MaxName = 255;        // a length byte
constexpr size_t MaxValue = 65535;     // a WORD length
// The most a profile may use: the messenger, a 32-bit program, maps its whole file.
constexpr uint32_t MaxFileEnd = 0x7FFF0000;

// The bytes one setting takes in a block.
template <typename S>
uint32_t SpaceOf(const S& s)
{
    return 1 + static_cast<uint32_t>(s.name.size()) + 1 + (s.type >= VariableLength ? 2 : 0) +
           static_cast<uint32_t>(s.value.size());
}

// The offset of the value of the block's setting at index, from the block's
// start: past the settings before it, the setting's name, type byte and (for
// a variable type) length.
uint32_t ValueOffset(const Block& block, size_t index)
{
    uint32_t at = SettingsFixedSize;
    for (size_t i = 0; i < index; ++i)
        at += SpaceOf(block.settings[i]);
    const Setting& s = block.settings[index];
    return at + 1 + static_cast<uint32_t>(s.name.size()) + 1 + (s.type >= VariableLength ? 2 : 0);
}

uint32_t Get32(const unsigned char* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void Set32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
    p[3] = static_cast<unsigned char>(v >> 24);
}

constexpr uint32_t NextAt = FieldAt(&SettingsRecord::ofsNext);
constexpr uint32_t ModuleAt = FieldAt(&SettingsRecord::ofsModuleName);
constexpr uint32_t BlobAt = FieldAt(&SettingsRecord::cbBlob);
constexpr uint32_t FirstSettingsAt = FieldAt(&ContactRecord::ofsFirstSettings);

// One setting of a block's bytes: where it starts from the block's start,
// the bytes it takes, and its parts.
struct Entry {
    uint32_t at = 0;
    uint32_t size = 0;
    std::string_view name;
    uint8_t type = 0;
    std::string_view value;
};

// The settings of a block the editor wrote, from its bytes at block, to
// each(entry) until it returns false; returns where their ending zero lies.
template <typename Each>
uint32_t ForEachEntry(const unsigned char* block, Each each)
{
    const uint32_t end = SettingsFixedSize + Get32(block + BlobAt);
    uint32_t at = SettingsFixedSize;
    while (at < end && block[at] != 0) {
        Entry e;
        e.at = at;
        const uint8_t nameLength = block[at];
        e.name = {reinterpret_cast<const char*>(block + at + 1), nameLength};
        uint32_t p = at + 1 + nameLength;
        e.type = block[p++];
        uint32_t length = e.type;
        if (e.type >= VariableLength) {
            length = uint32_t{block[p]} | (uint32_t{block[p + 1]} << 8);
            p += 2;
        }
        e.value = {reinterpret_cast<const char*>(block + p), length};
        e.size = p + length - at;
        if (!each(e))
            return at;
        at += e.size;
    }
    return at;
}

// A setting's bytes at out, as a block holds them.
unsigned char* PutEntry(unsigned char* out, std::string_view name, uint8_t type, std::string_view value)
{
    *out++ = static_cast<unsigned char>(name.size());
    std::copy(name.begin(), name.end(), out);
    out += name.size();
    *out++ = type;
    if (type >= VariableLength) {
        *out++ = static_cast<unsigned char>(value.size() & 0xFF);
        *out++ = static_cast<unsigned char>(value.size() >> 8);
    }
    std::copy(value.begin(), value.end(), out);
    return out + value.size();
}

}  // namespace

Editor::Editor(View file, Profile profile) : file_(file), header_(profile.header)
{
    base_ = header_.ofsFileEnd;
    contacts_.reserve(profile.contacts.size() + 1);
    for (const auto& m : profile.modules) {
        modules_.emplace(m.second, m.first);
        moduleNames_.emplace(m.first, m.second);
    }
    contacts_.emplace(profile.user.at, std::move(profile.user));
    for (Contact& c : profile.contacts)
        contacts_.emplace(c.at, std::move(c));
}

void Editor::Put(uint32_t ofs, const std::string& bytes) const
{
    size_t at = 0;
    while (at < bytes.size()) {
        uint64_t where = uint64_t{ofs} + at;
        if (where >= base_) {
            size_t from = static_cast<size_t>(where - base_);
            if (tail_.size() < from + (bytes.size() - at))
                tail_.resize(from + (bytes.size() - at));
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), tail_.data() + from);
            return;
        }
        uint32_t page = static_cast<uint32_t>(where / PageSize);
        auto it = pages_.find(page);
        if (it == pages_.end()) {
            size_t start = size_t{page} * PageSize;
            size_t length = std::min<size_t>(PageSize, file_.size - start);
            it = pages_.emplace(page, std::string(reinterpret_cast<const char*>(file_.data + start), length)).first;
        }
        size_t inPage = static_cast<size_t>(where % PageSize);
        // The part from base_ on goes to the tail.
        size_t n = std::min({bytes.size() - at, it->second.size() - inPage, static_cast<size_t>(base_ - where)});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, it->second.begin() + static_cast<std::ptrdiff_t>(inPage));
        at += n;
    }
}

void Editor::NoteContact(uint32_t at)
{
    // A run writes a contact's settings one after another: the same record
    // is mostly the last one noted.
    if (changedContacts_.empty() || changedContacts_.back() != at)
        changedContacts_.push_back(at);
}

void Editor::NoteBlock(uint32_t owner, uint32_t at)
{
    // A new contact's few blocks take turns as its settings are written:
    // a block among the last few noted is noted already.
    constexpr size_t LookBack = 4;
    const auto place = std::make_pair(owner, at);
    const size_t from = changedBlocks_.size() > LookBack ? changedBlocks_.size() - LookBack : 0;
    if (std::find(changedBlocks_.begin() + static_cast<std::ptrdiff_t>(from), changedBlocks_.end(), place) ==
        changedBlocks_.end())
        changedBlocks_.push_back(place);
}

void Editor::EncodeChanged() const
{
    // In the order noted: a record noted twice apart (the user's group list,
    // written between new contacts) is encoded twice, the same bytes, which
    // costs less than sorting the list.
    // A record the editor placed is encoded straight into the tail.
    auto inTail = [this](uint32_t at, size_t size) -> unsigned char* {
        if (at < base_ || at - base_ + size > tail_.size())
            return nullptr;
        return TailAt(at);
    };
    for (uint32_t at : changedContacts_) {
        const ContactRecord& record = contacts_.at(at).record;
        if (unsigned char* spot = inTail(at, ContactSize))
            EncodeContactAt(record, spot);
        else
            Put(at, EncodeContact(record));
    }
    // A block that moved since is no longer at its old offset, which stays cleared.
    for (const auto& [owner, at] : changedBlocks_) {
        for (const Block& b : contacts_.at(owner).blocks)
            if (b.at == at) {
                if (unsigned char* spot = inTail(at, SettingsFixedSize + size_t{b.record.cbBlob}))
                    EncodeSettingsAt(b.record, b.settings, spot);
                else
                    Put(at, EncodeSettings(b.record, b.settings));
            }
    }
    if (headerChanged_)
        Put(0, EncodeHeader(header_));
    changedContacts_.clear();
    changedBlocks_.clear();
    headerChanged_ = false;
}

Editor::Tail::~Tail()
{
    clear();
}

void Editor::Tail::resize(size_t n)
{
    // Memory of its own, so that growing it moves its pages rather than
    // copying them; a page the kernel gives is zero, and no byte past the
    // size was written since (the tail never shrinks but to nothing).
    if (n > capacity_) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t capacity = (std::max(n, capacity_ + capacity_ / 2) + page - 1) / page * page;
        void* grown = data_ == nullptr
                          ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                          : mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<unsigned char*>(grown);
        capacity_ = capacity;
    }
    size_ = std::max(size_, n);
}

void Editor::Tail::clear()
{
    if (data_ != nullptr)
        munmap(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

uint32_t Editor::Allocate(uint32_t size)
{
    uint32_t at = header_.ofsFileEnd;
    header_.ofsFileEnd += size;
    const size_t need = header_.ofsFileEnd - base_;
    if (tail_.size() < need) {
        // Zeros a step ahead: an import places its records one by one.
        // What lies past the used space is not written.
        tail_.resize(need + FileStep);
    }
    return at;
}

ContactRecord* Editor::Added(uint32_t ofs)
{
    // Mostly the contact added last.
    if (added_.empty() || ofs < added_.front().first || ofs > added_.back().first)
        return nullptr;
    if (added_.back().first == ofs)
        return &added_.back().second;
    auto it = std::lower_bound(added_.begin(), added_.end(), ofs,
                               [](const std::pair<uint32_t, ContactRecord>& c, uint32_t o) { return c.first < o; });
    return it != added_.end() && it->first == ofs ? &it->second : nullptr;
}

uint32_t Editor::TailBlockOf(const ContactRecord& record, const std::string& module, uint32_t* previous) const
{
    *previous = 0;
    const uint32_t known = KnownModule(module);
    if (known == 0)
        return 0;   // a block of it would name it
    for (uint32_t b = record.ofsFirstSettings; b != 0; b = Get32(TailAt(b) + NextAt)) {
        if (Get32(TailAt(b) + ModuleAt) == known)
            return b;
        *previous = b;
    }
    return 0;
}

bool Editor::FindInTail(uint32_t at, const std::string& name, Held* out) const
{
    bool found = false;
    ForEachEntry(TailAt(at), [&](const Entry& e) {
        if (e.name != name)
            return true;
        *out = {e.type, e.value};
        found = true;
        return false;
    });
    return found;
}

bool Editor::WriteAdded(ContactRecord* record, uint32_t contactAt, const std::string& module, const NewSetting& setting)
{
    uint32_t previous = 0;
    const uint32_t block = TailBlockOf(*record, module, &previous);
    // Where the old setting of the name lies, and the block's used space.
    Entry old;
    bool found = false;
    uint32_t used = 1;
    if (block != 0) {
        used = ForEachEntry(TailAt(block), [&](const Entry& e) {
                   if (!found && e.name == setting.name) {
                       old = e;
                       found = true;
                   }
                   return true;
               }) - SettingsFixedSize + 1;
    }
    // Room for the worst case: a module name, and a block for everything.
    uint64_t worst = ModuleFixedSize + MaxName + SettingsFixedSize + ReserveFor(used + SpaceOf(setting));
    if (header_.ofsFileEnd + worst > MaxFileEnd)
        return false;

    if (block == 0) {
        const uint32_t moduleAt = ModuleOffset(module);
        const uint32_t cbBlob = ReserveFor(1 + SpaceOf(setting));
        const uint32_t at = Allocate(SettingsFixedSize + cbBlob);
        unsigned char* b = TailAt(at);
        Set32(b, SettingsSignature);
        Set32(b + NextAt, record->ofsFirstSettings);
        Set32(b + ModuleAt, moduleAt);
        Set32(b + BlobAt, cbBlob);
        PutEntry(b + SettingsFixedSize, setting.name, setting.type, setting.value);
        record->ofsFirstSettings = at;
        Set32(TailAt(contactAt) + FirstSettingsAt, at);
        headerChanged_ = true;
        return true;
    }
    if (found && old.type == setting.type && old.value == setting.value)
        return true;
    if (found && old.type == setting.type && old.value.size() == setting.value.size()) {
        std::copy(setting.value.begin(), setting.value.end(),
                  TailAt(block) + old.at + (old.size - setting.value.size()));
        return true;
    }
    const uint32_t cbBlob = Get32(TailAt(block) + BlobAt);
    if (!found && used + SpaceOf(setting) <= cbBlob) {
        // A new name that fits: after the others, where the ending zero was.
        PutEntry(TailAt(block) + SettingsFixedSize + used - 1, setting.name, setting.type, setting.value);
        return true;
    }
    // The settings as they are to be: the old one of the name and later
    // ones of the same name, which nothing reads, go; the new one comes last.
    std::string settings;
    settings.reserve(used + SpaceOf(setting));
    ForEachEntry(TailAt(block), [&](const Entry& e) {
        if (!(found && e.at >= old.at && e.name == setting.name))
            settings.append(reinterpret_cast<const char*>(TailAt(block)) + e.at, e.size);
        return true;
    });
    const size_t keep = settings.size();
    settings.resize(keep + SpaceOf(setting));
    PutEntry(reinterpret_cast<unsigned char*>(settings.data()) + keep, setting.name, setting.type, setting.value);
    const uint32_t space = static_cast<uint32_t>(settings.size()) + 1;
    if (space <= cbBlob) {
        unsigned char* b = TailAt(block) + SettingsFixedSize;
        std::copy(settings.begin(), settings.end(), b);
        std::fill(b + settings.size(), b + cbBlob, 0);
        return true;
    }

    // The block moves to the end, keeping its place in the contact's chain;
    // its old space is cleared and counted as slack.
    const uint32_t next = Get32(TailAt(block) + NextAt), moduleAt = Get32(TailAt(block) + ModuleAt);
    const uint32_t oldSize = SettingsFixedSize + cbBlob;
    std::fill(TailAt(block), TailAt(block) + oldSize, 0);
    header_.slackSpace += oldSize;
    const uint32_t newBlob = ReserveFor(space);
    const uint32_t at = Allocate(SettingsFixedSize + newBlob);
    unsigned char* b = TailAt(at);
    Set32(b, SettingsSignature);
    Set32(b + NextAt, next);
    Set32(b + ModuleAt, moduleAt);
    Set32(b + BlobAt, newBlob);
    std::copy(settings.begin(), settings.end(), b + SettingsFixedSize);
    if (previous == 0) {
        record->ofsFirstSettings = at;
        Set32(TailAt(contactAt) + FirstSettingsAt, at);
    } else {
        Set32(TailAt(previous) + NextAt, at);
    }
    headerChanged_ = true;
    return true;
}

uint32_t Editor::KnownModule(const std::string& name) const
{
    // A run writes the same few modules in turn: the last ones found are
    // asked first.
    for (const auto& [known, at] : lastModules_)
        if (at != 0 && known == name)
            return at;
    auto it = modules_.find(name);
    if (it == modules_.end())
        return 0;
    std::move_backward(std::begin(lastModules_), std::end(lastModules_) - 1, std::end(lastModules_));
    lastModules_[0] = {it->first, it->second};
    return it->second;
}

uint32_t Editor::ModuleOffset(const std::string& name)
{
    if (uint32_t at = KnownModule(name))
        return at;
    ModuleRecord record{header_.ofsFirstModuleName, name};
    std::string bytes = EncodeModule(record);
    uint32_t at = Allocate(static_cast<uint32_t>(bytes.size()));
    Put(at, bytes);
    header_.ofsFirstModuleName = at;
    modules_.emplace(name, at);
    moduleNames_.emplace(at, name);
    return at;
}

bool Editor::ReadBlocksOf(Contact* c, std::string* error)
{
    if (c->blocksRead)
        return true;
    // Untouched until now, its blocks are as the file holds them.
    Fault fault;
    if (!ReadBlocks(UsedSpace(file_, header_), c->record.ofsFirstSettings, moduleNames_, &c->blocks, &fault)) {
        *error = fault.message;
        return false;
    }
    c->blocksRead = true;
    return true;
}

uint32_t Editor::AddContact()
{
    if (header_.ofsFileEnd > MaxFileEnd - ContactSize)
        return 0;
    ContactRecord record;
    record.ofsNext = header_.ofsFirstContact;
    const uint32_t at = Allocate(ContactSize);
    header_.ofsFirstContact = at;
    ++header_.contactCount;
    headerChanged_ = true;
    EncodeContactAt(record, TailAt(at));
    added_.emplace_back(at, record);
    return at;
}

bool Editor::WriteSetting(uint32_t ofs, const std::string& module, const std::string& name, uint8_t type,
                          const std::string& value, std::string* error)
{
    ContactRecord* added = Added(ofs);
    auto found = added != nullptr ? contacts_.end() : contacts_.find(ofs);
    if (added == nullptr && found == contacts_.end()) {
        *error = "there is no contact at offset " + std::to_string(ofs);
        return false;
    }
    if (module.empty() || module.size() > MaxName || name.empty() || name.size() > MaxName) {
        *error = "the module and setting names take 1 to 255 bytes";
        return false;
    }
    if (type >= VariableLength ? value.size() > MaxValue : value.size() != type) {
        *error = "the value does not fit its type";
        return false;
    }
    if (added != nullptr) {
        if (WriteAdded(added, ofs, module, NewSetting{name, type, value}))
            return true;
        *error = "the profile would grow past 2 GB, more than the messenger can open";
        return false;
    }
    if (!ReadBlocksOf(&found->second, error))
        return false;
    Contact& contact = found->second;
    Setting setting{name, type, value};
    auto block = std::find_if(contact.blocks.begin(), contact.blocks.end(),
                              [&](const Block& b) { return b.module == module; });
    // Room for the worst case: a module name, and a block for everything.
    uint64_t worst = ModuleFixedSize + MaxName + SettingsFixedSize +
                     ReserveFor((block != contact.blocks.end() ? SettingsSpace(block->settings) : 1) +
                                SpaceOf(setting));
    if (header_.ofsFileEnd + worst > MaxFileEnd) {
        *error = "the profile would grow past 2 GB, more than the messenger can open";
        return false;
    }

    if (block == contact.blocks.end()) {
        Block b;
        b.module = module;
        b.settings.push_back(std::move(setting));
        b.record.ofsModuleName = ModuleOffset(module);
        b.record.ofsNext = contact.record.ofsFirstSettings;
        b.record.cbBlob = ReserveFor(SettingsSpace(b.settings));
        b.at = Allocate(SettingsFixedSize + b.record.cbBlob);
        NoteBlock(contact.at, b.at);
        contact.record.ofsFirstSettings = b.at;
        NoteContact(contact.at);
        contact.blocks.insert(contact.blocks.begin(), std::move(b));
        headerChanged_ = true;
        return true;
    }

    auto old = std::find_if(block->settings.begin(), block->settings.end(),
                            [&](const Setting& s) { return s.name == name; });
    if (old != block->settings.end()) {
        if (old->type == type && old->value == value)
            return true;
        if (old->type == type && old->value.size() == value.size()) {
            old->value = value;
            Put(block->at + ValueOffset(*block, static_cast<size_t>(old - block->settings.begin())), value);
            return true;
        }
        // Later ones of the same name, which nothing reads, go with it.
        auto named = [&](const Setting& s) { return s.name == name; };
        block->settings.erase(std::remove_if(old, block->settings.end(), named), block->settings.end());
    }
    block->settings.push_back(std::move(setting));
    uint32_t space = SettingsSpace(block->settings);
    if (space <= block->record.cbBlob) {
        NoteBlock(contact.at, block->at);
        return true;
    }

    // The block moves to the end, keeping its place in the contact's chain;
    // its old space is cleared and counted as slack.
    uint32_t oldAt = block->at, oldSize = SettingsFixedSize + block->record.cbBlob;
    Put(oldAt, std::string(oldSize, '\0'));
    header_.slackSpace += oldSize;
    block->record.cbBlob = ReserveFor(space);
    block->at = Allocate(SettingsFixedSize + block->record.cbBlob);
    NoteBlock(contact.at, block->at);
    if (block == contact.blocks.begin()) {
        contact.record.ofsFirstSettings = block->at;
        NoteContact(contact.at);
    } else {
        Block& previous = *(block - 1);
        previous.record.ofsNext = block->at;
        Put(previous.at, EncodeSettings(previous.record, {}).substr(0, SettingsFixedSize));
    }
    headerChanged_ = true;
    return true;
}

bool Editor::Find(uint32_t ofs, const std::string& module, const std::string& name, Held* out)
{
    if (const ContactRecord* added = Added(ofs)) {
        uint32_t previous = 0;
        const uint32_t block = TailBlockOf(*added, module, &previous);
        return block != 0 && FindInTail(block, name, out);
    }
    auto contact = contacts_.find(ofs);
    std::string error;
    if (contact == contacts_.end() || !ReadBlocksOf(&contact->second, &error))
        return false;
    for (const Block& b : contact->second.blocks)
        if (b.module == module) {
            for (const Setting& s : b.settings)
                if (s.name == name) {
                    *out = {s.type, s.value};
                    return true;
                }
            return false;
        }
    return false;
}

size_t Editor::FinalSize() const
{
    EncodeChanged();
    size_t used = (size_t{header_.ofsFileEnd} + FileStep - 1) / FileStep * FileStep;
    return std::max({size_t{header_.ofsFileEnd}, used, file_.size});
}

void Editor::ForEachChange(const std::function<void(uint64_t, const char*, size_t)>& write) const
{
    EncodeChanged();
    // The tail last: a page of the file's bytes may reach past base_.
    for (const auto& p : pages_)
        write(uint64_t{p.first} * PageSize, p.second.data(), p.second.size());
    // Allocate keeps the tail as long as the used space, at least.
    const size_t used = std::min<size_t>(header_.ofsFileEnd - base_, tail_.size());
    if (used > 0)
        write(base_, reinterpret_cast<const char*>(tail_.data()), used);
}

void Editor::Rebase(View file)
{
    file_ = file;
    // The contacts added are in the file now, to be read from it as the others.
    for (const auto& [at, record] : added_) {
        Contact c;
        c.at = at;
        c.record = record;
        c.blocksRead = false;
        contacts_.emplace(at, std::move(c));
    }
    added_.clear();
    base_ = header_.ofsFileEnd;
    pages_.clear();
    tail_.clear();
    headerChanged_ = false;
    changedContacts_.clear();
    changedBlocks_.clear();
}

std::string Editor::Materialize() const
{
    std::string out(reinterpret_cast<const char*>(file_.data), file_.size);
    out.resize(FinalSize(), '\0');
    ForEachChange([&](uint64_t ofs, const char* data, size_t size) {
        std::copy_n(data, size, out.begin() + static_cast<std::ptrdiff_t>(ofs));
    });
    return out;
}

}  // namespace devhost::profile::dat
