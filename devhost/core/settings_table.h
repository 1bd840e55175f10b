// The stand-in database's settings, kept compactly: every module and setting
// name once, and each owner's settings (a contact's, or the null contact's)
// in one block of memory, so that a look-up compares a few numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"

namespace devhost {

// The types whose value is a text: the ANSI text and UTF-8 (a 16-bit text
// written to the database is kept as UTF-8).
inline bool IsTextType(BYTE type)
{
    return type == DbvtText || type == DbvtUtf8;
}

// Whether two NUL-ended texts are the same. The host compares the few short
// names a caller passes call after call, where a loop in place beats a call
// of the library's comparison.
inline bool SameText(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b)
        if (*a == '\0')
            return true;
    return false;
}

// The module and setting name pairs written so far; a pair's key is its number.
class NameTable {
public:
    static constexpr uint32_t None = 0xffffffffu;

    // The pair's key, made when the pair is new.
    uint32_t Intern(const char* module, const char* setting);
    // The pair's key, or None when no setting of that name was ever written.
    // In the header, for its one frequent case: texts of the program's fixed
    // image, asked for before.
    uint32_t Lookup(const char* module, const char* setting) const
    {
        const size_t set = SetOf(module, setting);
        for (size_t i = set * 2; i < set * 2 + 2; ++i) {
            const Recent& r = recent_[i];
            if (r.module == module && r.setting == setting && r.fixed && (r.key != None || r.pairs == joined_.size())) {
                older_[set] = static_cast<uint8_t>(i == set * 2 ? 1 : 0);
                return r.key;
            }
        }
        return LookupAgain(module, setting);
    }
    const char* Module(uint32_t key) const { return joined_[key].c_str(); }
    const char* Setting(uint32_t key) const { return joined_[key].c_str() + settingAt_[key]; }
    void Clear();

private:
    // The keys of the pairs last looked up by the addresses of their texts,
    // as a caller mostly passes the same texts again; checked by their bytes.
    // Two slots a set, so that two pairs whose texts fall into one set do not
    // keep taking it from each other. A pair that was not there is remembered too (the plug-in asks for
    // settings nobody wrote, such as a switch left at its default, on every
    // line), as long as no pair has been added since.
    // Where both texts lie in the program's fixed image (devhost/core/fixed_texts.h),
    // their bytes are not checked again.
    struct Recent {
        const char* module = nullptr;
        const char* setting = nullptr;
        uint32_t key = None;
        bool fixed = false;
        const char* storedModule = nullptr;    // the pair's texts in joined_
        const char* storedSetting = nullptr;
        size_t pairs = 0;        // for a pair not there: how many the table held then
        std::string absent;      // and that pair, joined as in joined_
    };

    static constexpr size_t RecentSlots = 64;
    // The set of recent_ of a pair's texts, by their addresses.
    static size_t SetOf(const char* module, const char* setting)
    {
        const uint64_t mixed =
            (reinterpret_cast<uintptr_t>(module) * 31 + reinterpret_cast<uintptr_t>(setting)) * 0x9e3779b97f4a7c15ull;
        return static_cast<size_t>(mixed >> 40) % (RecentSlots / 2);
    }
    // Lookup for the texts it does not find in its fixed ones.
    uint32_t LookupAgain(const char* module, const char* setting) const;
    // The key of the pair, found in slots_ by a hash of its two texts.
    uint32_t Find(const char* module, const char* setting) const;
    // Makes slots_ twice as large (or its first size) and puts every key in again.
    void Rehash();

    std::deque<std::string> joined_;     // "module", NUL, "setting"; a deque keeps them in place
    std::vector<uint32_t> settingAt_;    // where each pair's setting starts in its joined text
    // The keys by the hash of their pair, open addressing, None a free slot;
    // at most half full, so that a probe ends soon.
    std::vector<uint32_t> slots_;
    mutable Recent recent_[RecentSlots];        // two a set, by the texts' addresses
    mutable uint8_t older_[RecentSlots / 2] = {};   // which of a set's two was used longer ago
};

// One setting of a list: its key and type, and its number or the place of its text.
struct SettingEntry {
    uint32_t key;
    uint32_t value;              // byte, word or double word; for a text, its offset in the block
    uint32_t length;             // a text's length
    BYTE type;
};

// A setting of an owner read back from a profile, for a list made at once.
struct LoadedSetting {
    uint32_t key;
    BYTE type;
    DWORD number;                // of a number
    const char* text;            // of a text, with its length
    size_t length;
};

// The memory of the lists read back from a profile: each list's block cut
// from large chunks, one after the other in the order they are read, and
// given back all at once. A list that grows out of its block moves to a
// block of its own; the one it leaves stays taken until Clear.
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() { Clear(); }

    // Room for bytes, aligned for the lists' blocks; throws std::bad_alloc.
    void* Take(size_t bytes);
    // Gives every chunk back: no list may still use a block of them.
    void Clear();

private:
    std::vector<void*> chunks_;
    char* next_ = nullptr;
    size_t left_ = 0;
};

// One owner's settings in one allocation: a header, the entries, then the
// texts' bytes. The entries are in the order of their keys, found by
// halving. A text that grows goes to the end of the texts; the block is
// packed again when it is enlarged.
class SettingList {
public:
    // The longest text a list keeps.
    static constexpr size_t MaxText = 0x3fffffff;

    SettingList() = default;
    SettingList(SettingList&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SettingList& operator=(SettingList&& other) noexcept;
    SettingList(const SettingList&) = delete;
    SettingList& operator=(const SettingList&) = delete;
    ~SettingList() { Clear(); }

    // The setting of that key, or null; valid until the next Put.
    const SettingEntry* Find(uint32_t key) const;
    // Makes the list of an owner that has none yet from settings in the order
    // of their keys, in a block of exactly their size taken from pool; false,
    // and nothing changed, when the list is not empty, the keys are not in
    // order or a text is longer than MaxText.
    bool Make(const LoadedSetting* settings, size_t count, BlockPool* pool);
    // Stores the value under key (text and length for a text, number otherwise).
    // False, and nothing changed, for a text longer than MaxText; throws
    // std::bad_alloc when memory runs out, leaving the list as it was.
    bool Put(uint32_t key, BYTE type, DWORD number, const char* text, size_t length);
    std::string_view Text(const SettingEntry& entry) const;
    const SettingEntry* begin() const;
    const SettingEntry* end() const;
    void Clear();
    // Asks the processor to bring the list's first three cache lines (its
    // header, its first entries and mostly its texts, wherever the block
    // starts in a line) in, without waiting.
    void FetchAhead() const
    {
        if (block_ != nullptr) {
            __builtin_prefetch(block_);
            __builtin_prefetch(reinterpret_cast<const char*>(block_) + 64);
            __builtin_prefetch(reinterpret_cast<const char*>(block_) + 128);
        }
    }

private:
    struct Header {
        uint32_t count, entryCapacity;
        uint32_t textUsed, textCapacity;
        uint32_t pooled;         // the block is a pool's, given back with it
    };
    SettingEntry* Entries() const;
    // The first entry whose key is not below key (end() when none).
    const SettingEntry* LowerBound(uint32_t key) const;
    char* Texts() const;
    // Makes room for one more entry and a text of length bytes, packing the texts.
    void Grow(size_t length);
    // Gives the block back, unless a pool's.
    static void Release(Header* block);

    Header* block_ = nullptr;
};

}  // namespace devhost
