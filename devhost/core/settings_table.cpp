// The stand-in database's interned names and per-owner setting lists.
#include "devhost/core/settings_table.h"

#include <cstring>
#include <new>

namespace devhost {

namespace {

constexpr size_t JoinedSize = 256;   // a pair joined on the stack for a look-up; longer ones on the heap
constexpr uint32_t FirstEntries = 4;
constexpr uint32_t FirstTextBytes = 48;

}  // namespace

uint32_t NameTable::Intern(const char* module, const char* setting)
{
    uint32_t key = Lookup(module, setting);
    if (key != None)
        return key;
    std::string joined = module;
    joined += '\0';
    joined += setting;
    joined_.push_back(std::move(joined));
    key = static_cast<uint32_t>(joined_.size() - 1);
    keys_.emplace(std::string_view(joined_.back()), key);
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
    size_t m = 0;
    if (recent.module == module && recent.setting == setting) {
        if (recent.key != None) {
            if (SameText(recent.storedModule, module) && SameText(recent.storedSetting, setting))
                return recent.key;
        } else if (recent.pairs == joined_.size()) {
            m = strlen(module);
            if (recent.absent.size() > m && memcmp(recent.absent.data(), module, m) == 0 && recent.absent[m] == '\0' &&
                strcmp(recent.absent.c_str() + m + 1, setting) == 0)
                return None;
        }
    }
    if (m == 0)
        m = strlen(module);
    size_t s = strlen(setting);
    char local[JoinedSize];
    std::string heap;
    char* joined = local;
    if (m + 1 + s > sizeof local) {
        heap.resize(m + 1 + s);
        joined = heap.data();
    }
    memcpy(joined, module, m);
    joined[m] = '\0';
    memcpy(joined + m + 1, setting, s);
    auto it = keys_.find(std::string_view(joined, m + 1 + s));
    recent.module = module;
    recent.setting = setting;
    if (it == keys_.end()) {
        recent.key = None;
        recent.pairs = joined_.size();
        recent.absent.assign(joined, m + 1 + s);
        return None;
    }
    recent.key = it->second;
    recent.storedModule = Module(recent.key);
    recent.storedSetting = Setting(recent.key);
    return it->second;
}

void NameTable::Clear()
{
    keys_.clear();
    joined_.clear();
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
