// Tells whether the message history of a messenger's profile is whole: walks
// the contact chain and each contact's event chain, and prints a line per
// contact with events, "CONTACT EVENTCOUNT" (both as the file holds them),
// or a line starting "broken" where a chain is not whole. Two walks of the
// same profile print the same lines when nothing of its history changed.
// Usage: dat_events FILE. Exits 0 when every chain is whole, 1 when a line
// says "broken", 2 when the file cannot be read.
#include <cstdint>
#include <cstdio>
#include <string>

#include "devhost/profile/dat_format.h"

namespace dat = devhost::profile::dat;

namespace {

bool ReadWhole(const char* path, std::string* out)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out->append(buffer, n);
    bool ok = ferror(f) == 0;
    fclose(f);
    return ok;
}

// The event's ofsNext, from an event WalkEvents found whole.
uint32_t NextEvent(dat::View used, uint32_t ofs)
{
    const unsigned char* p = used.data + ofs + dat::FieldAt(&dat::EventRecord::ofsNext);
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Whether the event chain of the contact at ofs is whole; line is what to
// print of it, "" for a contact with no events and none linked.
bool WalkChain(dat::View used, uint32_t ofs, const dat::ContactRecord& contact, std::string* line)
{
    const std::string broken = "broken chain of the contact at " + std::to_string(ofs) + ": ";
    dat::Fault fault;
    if (!dat::WalkEvents(used, ofs, contact, &fault)) {
        *line = broken + fault.message;
        return false;
    }
    uint32_t walked = 0, last = ofs;
    for (uint32_t e = contact.ofsFirstEvent; e != 0; e = NextEvent(used, e)) {
        last = e;
        ++walked;
    }
    if (walked != contact.eventCount) {
        *line = broken + std::to_string(walked) + " events walked, " + std::to_string(contact.eventCount) + " counted";
        return false;
    }
    if (walked != 0 && last != contact.ofsLastEvent) {
        *line = broken + "its last event is at " + std::to_string(last) + ", the contact's last at " +
                std::to_string(contact.ofsLastEvent);
        return false;
    }
    *line = walked == 0 ? "" : std::to_string(ofs) + " " + std::to_string(walked);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: dat_events FILE\n");
        return 2;
    }
    std::string bytes;
    if (!ReadWhole(argv[1], &bytes)) {
        perror(argv[1]);
        return 2;
    }
    dat::View file{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    dat::Header header;
    dat::Fault fault;
    if (!dat::ReadHeader(file, &header, &fault)) {
        printf("broken header: %s\n", fault.message.c_str());
        return 1;
    }
    dat::View used = dat::UsedSpace(file, header);
    bool whole = true;
    // Each contact takes ContactSize bytes, so no more can lie in the used space.
    uint32_t seen = 0;
    for (uint32_t c = header.ofsFirstContact; c != 0;) {
        if (++seen > used.size / dat::ContactSize) {
            printf("broken contact chain: it loops\n");
            return 1;
        }
        dat::ContactRecord contact;
        if (!dat::ReadContact(used, c, &contact, &fault)) {
            printf("broken contact chain: %s\n", fault.message.c_str());
            return 1;
        }
        std::string line;
        if (!WalkChain(used, c, contact, &line))
            whole = false;
        if (!line.empty())
            printf("%s\n", line.c_str());
        c = contact.ofsNext;
    }
    return whole ? 0 : 1;
}
