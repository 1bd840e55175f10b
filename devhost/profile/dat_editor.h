// Changes to the messenger's profile, made as its driver makes them: a new
// contact at the head of the chain, a new module name once at the head of
// its chain, a new settings block with the driver's reserve at the head of
// the contact's modules, a setting rewritten in place when its value keeps
// its size, else moved to the end of its block (the block moved to the end
// of the file when it no longer fits), the header's counters kept true.
// Nothing else of the file changes: the changes are kept beside the file's
// bytes, as pages over them and a tail past its used space, to be written
// out later. The records of the file a run changes again and again (the
// header, its settings blocks) are encoded once, when the changes are asked
// for; a contact added by the editor is its bytes in the tail, its settings
// written there as they come, so that an import of many contacts builds
// nothing else for them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "devhost/profile/dat_format.h"

namespace devhost::profile::dat {

class Editor {
public:
    // Edits the profile that file holds and that profile was read from.
    // file must stay readable as long as the editor is used.
    Editor(View file, Profile profile);

    // Adds a contact; returns its offset, its handle, or 0 when the profile
    // has no room left for it.
    uint32_t AddContact();
    // Writes a setting of the contact at ofs (the user's offset for the
    // user): type and value as Setting holds them. False, with error set,
    // when the contact is unknown or a name or value is too long for the
    // format; nothing changed then.
    bool WriteSetting(uint32_t ofs, const std::string& module, const std::string& name, uint8_t type,
                      const std::string& value, std::string* error);

    // The setting as the file holds it now, false when there is none: its
    // type and value bytes, good until the next change.
    struct Held {
        uint8_t type = 0;
        std::string_view value;
    };
    bool Find(uint32_t ofs, const std::string& module, const std::string& name, Held* out);

    // Whether anything changed since the file was read.
    bool Changed() const
    {
        return !pages_.empty() || !tail_.empty() || headerChanged_ || !changedContacts_.empty() ||
               !changedBlocks_.empty();
    }
    // What the changed file holds: its size, and the byte ranges that differ
    // from the file (in order of offset), handed to write.
    size_t FinalSize() const;
    void ForEachChange(const std::function<void(uint64_t ofs, const char* data, size_t size)>& write) const;
    // The whole changed file.
    std::string Materialize() const;
    // Goes on from file, which holds every change so far (the file written
    // out): nothing is changed from there.
    void Rebase(View file);

    const Header& header() const { return header_; }
    uint32_t UserOffset() const { return header_.ofsUser; }

private:
    static constexpr uint32_t PageSize = 4096;
    void Put(uint32_t ofs, const std::string& bytes) const;
    // Places size bytes at the end of the used space, zeros in the tail;
    // returns their offset.
    uint32_t Allocate(uint32_t size);
    // The tail's bytes at ofs, which lies past base_ in what was allocated.
    unsigned char* TailAt(uint32_t ofs) const
    {
        return tail_.data() + (ofs - base_);
    }
    // A setting of a contact the editor added, written in its blocks in the tail.
    struct NewSetting {
        std::string_view name;
        uint8_t type;
        std::string_view value;
    };
    bool WriteAdded(ContactRecord* record, uint32_t at, const std::string& module, const NewSetting& setting);
    // The offset of the module's name in the profile; 0 when it has none.
    uint32_t KnownModule(const std::string& name) const;
    // The first setting of that name in the block at at, in the tail.
    bool FindInTail(uint32_t at, const std::string& name, Held* out) const;
    // The block of that module of a contact the editor added; 0 when it has
    // none; *previous is the block before it in the chain (0 for the first).
    uint32_t TailBlockOf(const ContactRecord& record, const std::string& module, uint32_t* previous) const;
    // The contact the editor added at ofs; null when it added none there.
    ContactRecord* Added(uint32_t ofs);
    uint32_t ModuleOffset(const std::string& name);
    // Reads the contact's blocks from the file when the profile was read
    // without them; false, with error set, when they are broken.
    bool ReadBlocksOf(Contact* c, std::string* error);
    // Notes a contact's record, or a block of the contact at owner, to be encoded.
    void NoteContact(uint32_t at);
    void NoteBlock(uint32_t owner, uint32_t at);
    // Encodes the records changed since the last time into the pages.
    void EncodeChanged() const;

    View file_;
    Header header_;
    std::unordered_map<uint32_t, Contact> contacts_;         // by offset, the user among them
    std::unordered_map<std::string, uint32_t> modules_;      // name -> offset
    std::unordered_map<uint32_t, std::string> moduleNames_;  // offset -> name
    mutable std::pair<std::string, uint32_t> lastModules_[4];   // the last found, the latest first
    // Changed pages of the file's bytes below base_, and the bytes from
    // base_ on: the used space's end when the file was read, where every
    // record the editor places lies. Made up to date by EncodeChanged.
    mutable std::map<uint32_t, std::string> pages_;
    uint32_t base_ = 0;
    // Bytes whose memory grows by moving its pages (mremap): a tail of
    // megabytes, placed record by record, is neither copied nor touched
    // again as it grows.
    class Tail {
    public:
        Tail() = default;
        ~Tail();
        Tail(const Tail&) = delete;
        Tail& operator=(const Tail&) = delete;
        unsigned char* data() const { return data_; }
        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        // Makes it at least n bytes long, the new ones zero.
        void resize(size_t n);
        void clear();

    private:
        unsigned char* data_ = nullptr;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };
    mutable Tail tail_;
    // The contacts added since the file was read, by offset (in the order
    // added, so rising); their blocks are only their bytes in the tail.
    std::vector<std::pair<uint32_t, ContactRecord>> added_;
    // What is to be encoded: the header, contacts by offset, blocks by
    // their contact's offset and their own (in the order noted, maybe more
    // than once).
    mutable bool headerChanged_ = false;
    mutable std::vector<uint32_t> changedContacts_;
    mutable std::vector<std::pair<uint32_t, uint32_t>> changedBlocks_;
};

}  // namespace devhost::profile::dat
