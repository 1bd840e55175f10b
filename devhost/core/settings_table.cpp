// The stand-in database's interned names and per-owner setting lists.
#include "devhost/core/settings_table.h"

#include <cstring>
#include <new>

namespace devhost {

namespace {

constexpr uint32_t FirstEntries = 4;
constexpr uint32_t FirstTextBytes = 48;
constexpr size_t FirstSlots = 64;

// FNV-1a over the module's bytes, a NUL, and the setting's bytes: the pair as joined.
uint32_t HashOf(const char* module, const char* setting)
{
    uint32_t h = 2166136261u;
    for (const char* p = module; *p != '\0'; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    h = h * 16777619u;
    for (const char* p = setting; *p != '\0'; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    return h;
}

}  // namespace

uint32_t NameTable::Find(const char* module, const char* setting) const
{
    if (slots_.empty())
        return None;
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashOf(module, setting) & mask; slots_[i] != None; i = (i + 1) & mask)
        if (SameText(Module(slots_[i]), module) && SameText(Setting(slots_[i]), setting))
            return slots_[i];
    return None;
}

void NameTable::Rehash()
{
    slots_.assign(slots_.empty() ? FirstSlots : slots_.size() * 2, None);
    const size_t mask = slots_.size() - 1;
    for (uint32_t key = 0; key < joined_.size(); ++key) {
        size_t i = HashOf(Module(key), Setting(key)) & mask;
        while (slots_[i] != None)
            i = (i + 1) & mask;
        slots_[i] = key;
    }
}

uint32_t NameTable::Intern(const char* module, const char* setting)
{
    uint32_t key = Lookup(module, setting);
    if (key != None)
        return key;
    std::string joined = module;
    joined += '\0';
    settingAt_.push_back(static_cast<uint32_t>(joined.size()));
    joined += setting;
    joined_.push_back(std::move(joined));
    key = static_cast<uint32_t>(joined_.size() - 1);
    if ((joined_.size()) * 2 > slots_.size()) {
        Rehash();
        return key;
    }
    const size_t mask = slots_.size() - 1;
    size_t i = HashOf(module, setting) & mask;
    while (slots_[i] != None)
        i = (i + 1) & mask;
    slots_[i] = key;
    return key;
}

uint32_t NameTable::Lookup(const char* module, const char* setting) const
{
    uint64_t mixed = (reinterpret_cast<uintptr_t>(module) * 31 + reinterpret_cast<uintptr_t>(setting)) *
                     0x9e3779b97f4a7c15ull;
    size_t set = (mixed >> 40) % (RecentSlots / 2);
    size_t slot = set * 2 + older_[set];    // a new pair takes the one used longer ago
    for (size_t i = set * 2; i < set * 2 + 2; ++i)
        if (recent_[i].module == module && recent_[i].setting == setting)
            slot = i;
    older_[set] = static_cast<uint8_t>(slot == set * 2 ? 1 : 0);
    Recent& recent = recent_[slot];
    if (recent.module == module && recent.setting == setting) {
        if (recent.key != None) {
            if (SameText(recent.storedModule, module) && SameText(recent.storedSetting, setting))
                return recent.key;
        } else if (recent.pairs == joined_.size()) {
            const size_t m = strlen(module);
            if (recent.absent.size() > m && memcmp(recent.absent.data(), module, m) == 0 && recent.absent[m] == '\0' &&
                strcmp(recent.absent.c_str() + m + 1, setting) == 0)
                return None;
        }
    }
    const uint32_t key = Find(module, setting);
    recent.module = module;
    recent.setting = setting;
    recent.key = key;
    if (key == None) {
        recent.pairs = joined_.size();
        recent.absent.assign(module);
        recent.absent += '\0';
        recent.absent += setting;
        return None;
    }
    recent.storedModule = Module(key);
    recent.storedSetting = Setting(key);
    return key;
}

void NameTable::Clear()
{
    slots_.clear();
    joined_.clear();
    settingAt_.clear();
    for (Recent& r : recent_)
        r = Recent{};
    for (uint8_t& o : older_)
        o = 0;
}

SettingList& SettingList::operator=(SettingList&& other) noexcept
{
    if (this != &other) {
        Clear();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

SettingEntry* SettingList::Entries() const
{
    return reinterpret_cast<SettingEntry*>(block_ + 1);
}

char* SettingList::Texts() const
{
    return reinterpret_cast<char*>(Entries() + block_->entryCapacity);
}

const SettingEntry* SettingList::begin() const
{
    return block_ == nullptr ? nullptr : Entries();
}

const SettingEntry* SettingList::end() const
{
    return block_ == nullptr ? nullptr : Entries() + block_->count;
}

const SettingEntry* SettingList::Find(uint32_t key) const
{
    const SettingEntry* e = LowerBound(key);
    return e != end() && e->key == key ? e : nullptr;
}

const SettingEntry* SettingList::LowerBound(uint32_t key) const
{
    const SettingEntry* first = begin();
    size_t count = block_ == nullptr ? 0 : block_->count;
    while (count > 0) {
        size_t half = count / 2;
        if (first[half].key < key) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

std::string_view SettingList::Text(const SettingEntry& entry) const
{
    return std::string_view(Texts() + entry.value, entry.length);
}

void SettingList::Grow(size_t length)
{
    uint32_t count = block_ == nullptr ? 0 : block_->count;
    size_t live = 0;
    for (const SettingEntry& e : *this)
        if (IsTextType(e.type))
            live += e.length;
    size_t entries = block_ == nullptr ? FirstEntries : block_->entryCapacity;
    if (count + 1 > entries)
        entries *= 2;
    size_t texts = block_ == nullptr ? FirstTextBytes : block_->textCapacity;
    while (live + length > texts)
        texts *= 2;
    if (texts > UINT32_MAX || entries > UINT32_MAX / sizeof(SettingEntry))
        throw std::bad_alloc();

    Header* grown = static_cast<Header*>(::operator new(sizeof(Header) + entries * sizeof(SettingEntry) + texts));
    grown->count = count;
    grown->entryCapacity = static_cast<uint32_t>(entries);
    grown->textCapacity = static_cast<uint32_t>(texts);
    SettingEntry* to = reinterpret_cast<SettingEntry*>(grown + 1);
    char* toTexts = reinterpret_cast<char*>(to + entries);
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        to[i] = Entries()[i];
        if (IsTextType(to[i].type)) {
            memcpy(toTexts + used, Texts() + to[i].value, to[i].length);
            to[i].value = used;
            used += to[i].length;
        }
    }
    grown->textUsed = used;
    ::operator delete(block_);
    block_ = grown;
}

bool SettingList::Put(uint32_t key, BYTE type, DWORD number, const char* text, size_t length)
{
    if (!IsTextType(type))
        length = 0;
    else if (length > MaxText)
        return false;
    SettingEntry* found = const_cast<SettingEntry*>(Find(key));
    // A text no longer than the one it replaces takes its place.
    bool inPlace = found != nullptr && (!IsTextType(type) || (IsTextType(found->type) && length <= found->length));
    if (!inPlace) {
        bool roomy = block_ != nullptr && (found != nullptr || block_->count < block_->entryCapacity) &&
                     block_->textCapacity - block_->textUsed >= length;
        if (!roomy) {
            size_t at = found == nullptr ? 0 : static_cast<size_t>(found - Entries());
            Grow(length);
            if (found != nullptr)
                found = Entries() + at;
        }
        if (found == nullptr) {
            // Kept in the order of the keys.
            found = const_cast<SettingEntry*>(LowerBound(key));
            memmove(found + 1, found, static_cast<size_t>(end() - found) * sizeof *found);
            ++block_->count;
            found->key = key;
        }
    }
    found->type = type;
    if (IsTextType(type)) {
        if (!inPlace) {
            found->value = block_->textUsed;
            block_->textUsed += static_cast<uint32_t>(length);
        }
        if (length != 0)
            memcpy(Texts() + found->value, text, length);
        found->length = static_cast<uint32_t>(length);
    } else {
        found->value = number;
        found->length = 0;
    }
    return true;
}

void SettingList::Clear()
{
    ::operator delete(block_);
    block_ = nullptr;
}

}  // namespace devhost
