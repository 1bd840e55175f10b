// Changes to the messenger's profile, made as its driver makes them: a new
// contact at the head of the chain, a new module name once at the head of
// its chain, a new settings block with the driver's reserve at the head of
// the contact's modules, a setting rewritten in place when its value keeps
// its size, else moved to the end of its block (the block moved to the end
// of the file when it no longer fits), the header's counters kept true.
// Nothing else of the file changes: the changes are kept beside the file's
// bytes, as pages over them and a tail past them, to be written out later.
// The records a run changes again and again (the header, a new contact, its
// settings blocks) are encoded once, when the changes are asked for.
#pragma once

#include <functional>
#include <map>
#include <string>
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

    // The setting as the file holds it now; null when there is none.
    const Setting* Find(uint32_t ofs, const std::string& module, const std::string& name);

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
    // Places size bytes at the end of the used space; returns their offset.
    uint32_t Allocate(uint32_t size);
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
    // Changed pages of the file's bytes, and the bytes past its end; made
    // up to date by EncodeChanged.
    mutable std::map<uint32_t, std::string> pages_;
    mutable std::string tail_;
    // What is to be encoded: the header, contacts by offset, blocks by
    // their contact's offset and their own (in the order noted, maybe more
    // than once).
    mutable bool headerChanged_ = false;
    mutable std::vector<uint32_t> changedContacts_;
    mutable std::vector<std::pair<uint32_t, uint32_t>> changedBlocks_;
};

}  // namespace devhost::profile::dat
