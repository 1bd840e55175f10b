// Writes a messenger's profile for the benchmark: CONTACTS ICQ contacts in
// ten groups, each with EVENTS / CONTACTS messages of history, laid out as
// the messenger's driver lays them out (each contact, its settings and its
// events appended in turn, the newest at the head of the chain).
// Usage: dat_profile_make FILE CONTACTS EVENTS
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devhost/profile/dat_format.h"

namespace dat = devhost::profile::dat;

namespace {

// Appends bytes; returns their offset.
uint32_t Append(std::string* file, const std::string& bytes)
{
    // The offset is the size before the append and is kept in 32 bits, so the whole image has to
    // stay below 4 GB.
    uint32_t at = static_cast<uint32_t>(file->size());
    *file += bytes;
    return at;
}

// Appends a settings block for the module at moduleAt, linked to next.
uint32_t Block(std::string* file, uint32_t moduleAt, uint32_t next, const std::vector<dat::Setting>& settings)
{
    dat::SettingsRecord r{next, moduleAt, dat::ReserveFor(dat::SettingsSpace(settings))};
    return Append(file, dat::EncodeSettings(r, settings));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: dat_profile_make FILE CONTACTS EVENTS\n");
        return 2;
    }
    const uint32_t contacts = static_cast<uint32_t>(atol(argv[2]));
    const uint32_t events = static_cast<uint32_t>(atol(argv[3]));
    std::string file(dat::HeaderSize, '\0');
    dat::Header h;
    // An empty user contact holds the place, so its offset is known now; it is overwritten once
    // its settings block has an offset.
    h.ofsUser = Append(&file, dat::EncodeContact({}));
    uint32_t modules[4] = {};
    const char* names[4] = {"ICQ", "Protocol", "CList", "CListGroups"};
    for (int i = 0; i < 4; ++i) {
        // Each name links to the one added before it, so the chain ends up running from
        // "CListGroups" back to "ICQ".
        modules[i] = Append(&file, dat::EncodeModule({h.ofsFirstModuleName, names[i]}));
        h.ofsFirstModuleName = modules[i];
    }
    std::vector<dat::Setting> groups;
    // The escape \x01 ends at the T only because T is no hex digit; a name starting with A to F
    // would be drawn into it.
    for (int g = 0; g < 10; ++g)
        groups.push_back({std::to_string(g), dat::TypeUtf8, "\x01Team " + std::to_string(g)});
    dat::ContactRecord user;
    user.ofsFirstSettings = Block(&file, modules[3], 0, groups);
    file.replace(h.ofsUser, dat::ContactSize, dat::EncodeContact(user));

    const std::string text(100, 'm');
    for (uint32_t i = 0; i < contacts; ++i) {
        dat::ContactRecord c;
        c.ofsNext = h.ofsFirstContact;
        uint32_t at = Append(&file, dat::EncodeContact(c));
        // Each block takes the one before it as its next, so the contact's chain runs CList,
        // Protocol, ICQ and ends with 0.
        uint32_t b = Block(&file, modules[0], 0,
                           {{"UIN", dat::TypeDword, dat::FixedValue(4, 100000000 + i)},
                            {"Nick", dat::TypeAnsi, "Nick " + std::to_string(i)}});
        b = Block(&file, modules[1], b, {{"p", dat::TypeAnsi, "ICQ"}});
        b = Block(&file, modules[2], b,
                  {{"MyHandle", dat::TypeAnsi, "Member " + std::to_string(i)},
                   {"Group", dat::TypeAnsi, "Team " + std::to_string(i % 10)}});
        c.ofsFirstSettings = b;
        // The remainder goes to the first contacts: 25 events over 10 contacts give 3 each to
        // contacts 0 to 4 and 2 each to the rest. With no contacts the loop never divides.
        uint32_t count = events / contacts + (i < events % contacts ? 1 : 0);
        // The first event has no event before it, so its ofsPrev holds the contact's own offset.
        uint32_t previous = at;
        for (uint32_t e = 0; e < count; ++e) {
            dat::EventRecord event;
            event.ofsPrev = previous;
            event.ofsModuleName = modules[0];
            event.timestamp = 1700000000 + e;
            event.flags = 2;
            event.eventType = 0;   // a message
            event.cbBlob = static_cast<uint32_t>(text.size());
            uint32_t ofs = Append(&file, dat::EncodeEvent(event) + text);
            // An event's offset is known only once it is appended, so the link to it is patched
            // into the event before it, or kept as the contact's first.
            if (e == 0)
                c.ofsFirstEvent = ofs;
            else
                file.replace(previous + dat::FieldAt(&dat::EventRecord::ofsNext), 4, dat::FixedValue(4, ofs));
            c.ofsLastEvent = ofs;
            previous = ofs;
        }
        c.eventCount = count;
        // The record is replaced by one of the same size, so the offsets already handed out stay
        // right.
        file.replace(at, dat::ContactSize, dat::EncodeContact(c));
        h.ofsFirstContact = at;
        ++h.contactCount;
    }
    // Taken before the padding below, so it marks the end of the data, not of the file.
    h.ofsFileEnd = static_cast<uint32_t>(file.size());
    file.replace(0, dat::HeaderSize, dat::EncodeHeader(h));
    file.resize((file.size() + dat::FileStep - 1) / dat::FileStep * dat::FileStep, '\0');
    FILE* out = fopen(argv[1], "wb");
    // Buffered bytes may reach the disk only at fclose, so its result counts as well.
    if (out == nullptr || fwrite(file.data(), 1, file.size(), out) != file.size() || fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
