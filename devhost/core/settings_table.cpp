// The stand-in database's interned names and per-owner setting lists.
#include "devhost/core/settings_table.h"

#include <cstring>
#include <new>

#include "devhost/core/fixed_texts.h"

namespace devhost {

namespace {

// The least entry room Grow gives, so even a list of one setting has space for three more before
// it moves again.
constexpr uint32_t FirstEntries = 4;
constexpr uint32_t FirstTextBytes = 48;
// Must be a power of two: the probes take a hash modulo the table by masking with size minus one,
// and Rehash only ever doubles this.
constexpr size_t FirstSlots = 64;
// A pool's chunk holds some ten thousand usual contacts' blocks.
constexpr size_t PoolChunk = size_t{1} << 20;
// What a block's header and entries need; the blocks lie close, as read.
constexpr size_t BlockAlignment = 8;

// FNV-1a over the module's bytes, a NUL, and the setting's bytes: the pair as joined.
uint32_t HashOf(const char* module, const char* setting)
{
    uint32_t h = 2166136261u;
    for (const char* p = module; *p != '\0'; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    // The NUL's own step: XOR with zero changes nothing, so only the multiplication is left. It
    // keeps "ab" with "c" apart from "a" with "bc".
    h = h * 16777619u;
    for (const char* p = setting; *p != '\0'; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    return h;
}

}  // namespace

// Probes onward from the hash's slot until the texts match or a free slot ends the run. The loop
// ends because Intern keeps at least half the slots free.
uint32_t NameTable::Find(const char* module, const char* setting) const
{
    // With no slots the mask would wrap round and the first probe would read outside the vector.
    if (slots_.empty())
        return None;
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashOf(module, setting) & mask; slots_[i] != None; i = (i + 1) & mask)
        if (SameText(Module(slots_[i]), module) && SameText(Setting(slots_[i]), setting))
            return slots_[i];
    return None;
}

// The keys are rehashed from joined_, not from the old slots, so a pair just appended there gets
// its slot here too. No texts are compared, since the pairs in joined_ are all different.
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
    // A miss leaves a remembered absence behind in recent_. Adding the pair below changes
    // joined_.size(), which makes that and every other remembered absence out of date without
    // touching them.
    uint32_t key = Lookup(module, setting);
    if (key != None)
        return key;
    std::string joined = module;
    joined += '\0';
    // Taken before the setting is appended, so it is the module's length plus one: 6 for a module
    // of five letters.
    settingAt_.push_back(static_cast<uint32_t>(joined.size()));
    joined += setting;
    joined_.push_back(std::move(joined));
    key = static_cast<uint32_t>(joined_.size() - 1);
    // The first pair finds no slots (2 > 0) and makes 64; the 33rd (66 > 64) doubles them to 128.
    // Rehash has then already placed the new key, so placing it again below would duplicate it.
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

uint32_t NameTable::LookupAgain(const char* module, const char* setting) const
{
    const size_t set = SetOf(module, setting);
    size_t slot = set * 2 + older_[set];    // a new pair takes the one used longer ago
    for (size_t i = set * 2; i < set * 2 + 2; ++i)
        if (recent_[i].module == module && recent_[i].setting == setting)
            slot = i;
    // The slot used now makes its neighbour the next to be replaced: using the set's first slot
    // stores 1, the second 0.
    older_[set] = static_cast<uint8_t>(slot == set * 2 ? 1 : 0);
    Recent& recent = recent_[slot];
    if (recent.module == module && recent.setting == setting) {
        if (recent.key != None) {
            // Equal addresses do not prove equal texts, as a caller may have refilled the same
            // buffer; outside the fixed image the bytes are compared with the stored pair.
            if (recent.fixed || (SameText(recent.storedModule, module) && SameText(recent.storedSetting, setting)))
                return recent.key;
        } else if (recent.pairs == joined_.size()) {
            if (recent.fixed)
                return None;
            // The size test comes first so that memcmp and the look at absent[m] stay inside the
            // string. The NUL at m then proves that the remembered module ends there too.
            const size_t m = strlen(module);
            if (recent.absent.size() > m && memcmp(recent.absent.data(), module, m) == 0 && recent.absent[m] == '\0' &&
                strcmp(recent.absent.c_str() + m + 1, setting) == 0)
                return None;
        }
    }
    // Nothing remembered could be used, so the table itself is searched and the chosen slot is
    // overwritten with the answer, found or not.
    const uint32_t key = Find(module, setting);
    recent.module = module;
    recent.setting = setting;
    recent.key = key;
    recent.fixed = InFixedImage(module, strlen(module) + 1) && InFixedImage(setting, strlen(setting) + 1);
    if (key == None) {
        recent.pairs = joined_.size();
        recent.absent.assign(module);
        recent.absent += '\0';
        recent.absent += setting;
        return None;
    }
    // These pointers stay good while pairs are added, because a deque does not move its strings
    // when it grows at the end.
    recent.storedModule = Module(key);
    recent.storedSetting = Setting(key);
    return key;
}

// The remembered pairs must go with the table: they point into joined_, keys start from 0 again,
// and an old absence could match once the count of pairs came back to the same number.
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

void* BlockPool::Take(size_t bytes)
{
    // Rounds up to a multiple of 8, so the next block starts aligned as well: 53 becomes 56, and
    // 56 stays.
    bytes = (bytes + BlockAlignment - 1) & ~(BlockAlignment - 1);
    if (bytes > left_) {
        if (bytes > PoolChunk / 4) {
            // Rare, and kept out of the chunks, whose rest would go to waste.
            chunks_.push_back(nullptr);
            // The list has its place for the pointer before the memory is asked for, so a failing
            // push_back cannot lose a block. If this allocation throws, the null left behind is
            // harmless to delete. The current chunk stays in use after a large block.
            chunks_.back() = ::operator new(bytes);
            return chunks_.back();
        }
        chunks_.push_back(nullptr);
        chunks_.back() = ::operator new(PoolChunk);
        // Set only once the new chunk exists. The old chunk's rest is given up, less than a
        // quarter of a chunk, since larger requests went the other way.
        next_ = static_cast<char*>(chunks_.back());
        left_ = PoolChunk;
    }
    void* taken = next_;
    next_ += bytes;
    left_ -= bytes;
    return taken;
}

void BlockPool::Clear()
{
    for (void* chunk : chunks_)
        ::operator delete(chunk);
    chunks_.clear();
    next_ = nullptr;
    left_ = 0;
}

// Reads the header even of a pool's block, so a list must be cleared or destroyed before its pool
// is cleared.
void SettingList::Release(Header* block)
{
    if (block != nullptr && block->pooled == 0)
        ::operator delete(block);
}

SettingList& SettingList::operator=(SettingList&& other) noexcept
{
    // Without this test, moving a list onto itself would release its own block.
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

// Texts start after the entry capacity, not the count, so adding an entry moves no text.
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

// With keys 2, 5, 9 and 6 sought: 5 is below, leaving only 9; 9 is not, leaving none, so the
// result is 9's entry, which is also where 6 would go in.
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

// For text entries only, as a number's value is no offset. The view has no ending NUL and points
// into the block, so a later Put or Clear can invalidate it.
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
    // A list made to its size may have room for no text at all.
    size_t entries = block_ == nullptr || block_->entryCapacity < FirstEntries ? FirstEntries : block_->entryCapacity;
    // One doubling is enough, since the count never exceeds the capacity.
    if (count + 1 > entries)
        entries *= 2;
    size_t texts = block_ == nullptr || block_->textCapacity < FirstTextBytes ? FirstTextBytes : block_->textCapacity;
    // The live bytes include a text about to be replaced. With 40 live and 20 more, 48 is too
    // small and becomes 96.
    while (live + length > texts)
        texts *= 2;
    if (texts > UINT32_MAX || entries > UINT32_MAX / sizeof(SettingEntry))
        throw std::bad_alloc();

    // The only step that can fail by lack of memory, taken while the old block is still whole, so
    // a throw leaves the list unchanged.
    Header* grown = static_cast<Header*>(::operator new(sizeof(Header) + entries * sizeof(SettingEntry) + texts));
    grown->count = count;
    grown->pooled = 0;
    grown->entryCapacity = static_cast<uint32_t>(entries);
    grown->textCapacity = static_cast<uint32_t>(texts);
    SettingEntry* to = reinterpret_cast<SettingEntry*>(grown + 1);
    char* toTexts = reinterpret_cast<char*>(to + entries);
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        to[i] = Entries()[i];
        if (IsTextType(to[i].type)) {
            memcpy(toTexts + used, Texts() + to[i].value, to[i].length);
            // Offsets are rewritten as the texts close up, which drops the bytes left by replaced
            // or shortened texts.
            to[i].value = used;
            used += to[i].length;
        }
    }
    grown->textUsed = used;
    Release(block_);
    block_ = grown;
}

// The text must not lie in this list's own block, which Grow may free before the bytes are copied.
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
        // A replaced entry needs no new place, but its longer text still needs room at the end of
        // the texts.
        bool roomy = block_ != nullptr && (found != nullptr || block_->count < block_->entryCapacity) &&
                     block_->textCapacity - block_->textUsed >= length;
        if (!roomy) {
            // Grow moves the block, so the entry is kept as an index; the order of entries
            // survives the move.
            size_t at = found == nullptr ? 0 : static_cast<size_t>(found - Entries());
            Grow(length);
            if (found != nullptr)
                found = Entries() + at;
        }
        if (found == nullptr) {
            // Kept in the order of the keys.
            found = const_cast<SettingEntry*>(LowerBound(key));
            // Must run before the count goes up, because end() is worked out from it.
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
        // An empty text may come with a null pointer, which memcpy must not be given.
        if (length != 0)
            memcpy(Texts() + found->value, text, length);
        // The room a shorter text leaves is forgotten: after 10 bytes and then 4, a text of 8 goes
        // to the end.
        found->length = static_cast<uint32_t>(length);
    } else {
        found->value = number;
        found->length = 0;
    }
    return true;
}

bool SettingList::Make(const LoadedSetting* settings, size_t count, BlockPool* pool)
{
    if (block_ != nullptr)
        return false;
    size_t texts = 0;
    for (size_t i = 0; i < count; ++i) {
        // Equal keys are refused as well as falling ones, since the search by halving relies on
        // one entry a key. All checks finish before any memory is taken.
        if (i > 0 && settings[i].key <= settings[i - 1].key)
            return false;
        if (IsTextType(settings[i].type)) {
            if (settings[i].length > MaxText)
                return false;
            texts += settings[i].length;
        }
    }
    // An empty list keeps no block and takes nothing from the pool.
    if (count == 0)
        return true;
    if (texts > UINT32_MAX || count > UINT32_MAX / sizeof(SettingEntry))
        throw std::bad_alloc();
    Header* made = static_cast<Header*>(pool->Take(sizeof(Header) + count * sizeof(SettingEntry) + texts));
    // No spare room is left, so the first new key put later moves the list to a block of its own.
    made->count = made->entryCapacity = static_cast<uint32_t>(count);
    made->textUsed = made->textCapacity = static_cast<uint32_t>(texts);
    made->pooled = 1;
    SettingEntry* to = reinterpret_cast<SettingEntry*>(made + 1);
    char* toTexts = reinterpret_cast<char*>(to + count);
    uint32_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        const LoadedSetting& from = settings[i];
        to[i].key = from.key;
        to[i].type = from.type;
        if (IsTextType(from.type)) {
            if (from.length != 0)
                memcpy(toTexts + used, from.text, from.length);
            to[i].value = used;
            to[i].length = static_cast<uint32_t>(from.length);
            used += static_cast<uint32_t>(from.length);
        } else {
            to[i].value = from.number;
            to[i].length = 0;
        }
    }
    block_ = made;
    return true;
}

void SettingList::Clear()
{
    Release(block_);
    block_ = nullptr;
}

}  // namespace devhost
