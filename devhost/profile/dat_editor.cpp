// Changes to the messenger's profile, kept beside its bytes.
#include "devhost/profile/dat_editor.h"

#include <algorithm>

namespace devhost::profile::dat {

namespace {

constexpr size_t MaxName = 255;        // a length byte
constexpr size_t MaxValue = 65535;     // a WORD length
// The most a profile may use: the messenger, a 32-bit program, maps its whole file.
constexpr uint32_t MaxFileEnd = 0x7FFF0000;

// The bytes one setting takes in a block.
uint32_t SpaceOf(const Setting& s)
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

}  // namespace

Editor::Editor(View file, Profile profile) : file_(file), header_(profile.header)
{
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
        if (where >= file_.size) {
            size_t from = static_cast<size_t>(where - file_.size);
            if (tail_.size() < from + (bytes.size() - at))
                tail_.resize(from + (bytes.size() - at), '\0');
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), tail_.begin() + static_cast<std::ptrdiff_t>(from));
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
        size_t n = std::min(bytes.size() - at, it->second.size() - inPage);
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
    // What was allocated past the file's end is all records: the tail is
    // made that long at once, not grown record by record.
    if (header_.ofsFileEnd > file_.size + tail_.size())
        tail_.resize(header_.ofsFileEnd - file_.size, '\0');
    // In the order noted: a record noted twice apart (the user's group list,
    // written between new contacts) is encoded twice, the same bytes, which
    // costs less than sorting the list.
    // A record past the file's end is encoded straight into the tail.
    auto inTail = [this](uint32_t at, size_t size) -> unsigned char* {
        if (at < file_.size || at - file_.size + size > tail_.size())
            return nullptr;
        return reinterpret_cast<unsigned char*>(tail_.data()) + (at - file_.size);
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

uint32_t Editor::Allocate(uint32_t size)
{
    uint32_t at = header_.ofsFileEnd;
    header_.ofsFileEnd += size;
    return at;
}

uint32_t Editor::ModuleOffset(const std::string& name)
{
    auto it = modules_.find(name);
    if (it != modules_.end())
        return it->second;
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
    Contact c;
    c.record.ofsNext = header_.ofsFirstContact;
    c.at = Allocate(ContactSize);
    header_.ofsFirstContact = c.at;
    ++header_.contactCount;
    headerChanged_ = true;
    NoteContact(c.at);
    uint32_t at = c.at;
    contacts_.emplace(at, std::move(c));
    return at;
}

bool Editor::WriteSetting(uint32_t ofs, const std::string& module, const std::string& name, uint8_t type,
                          const std::string& value, std::string* error)
{
    auto found = contacts_.find(ofs);
    if (found == contacts_.end()) {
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

const Setting* Editor::Find(uint32_t ofs, const std::string& module, const std::string& name)
{
    auto contact = contacts_.find(ofs);
    std::string error;
    if (contact == contacts_.end() || !ReadBlocksOf(&contact->second, &error))
        return nullptr;
    for (const Block& b : contact->second.blocks)
        if (b.module == module) {
            for (const Setting& s : b.settings)
                if (s.name == name)
                    return &s;
            return nullptr;
        }
    return nullptr;
}

size_t Editor::FinalSize() const
{
    EncodeChanged();
    size_t used = (size_t{header_.ofsFileEnd} + FileStep - 1) / FileStep * FileStep;
    return std::max({file_.size + tail_.size(), used, file_.size});
}

void Editor::ForEachChange(const std::function<void(uint64_t, const char*, size_t)>& write) const
{
    EncodeChanged();
    for (const auto& p : pages_)
        write(uint64_t{p.first} * PageSize, p.second.data(), p.second.size());
    if (!tail_.empty())
        write(file_.size, tail_.data(), tail_.size());
}

void Editor::Rebase(View file)
{
    file_ = file;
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
