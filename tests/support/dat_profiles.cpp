// The messenger's own profiles that the tests work on.
#include "tests/support/dat_profiles.h"

#include <algorithm>
#include <stdexcept>

namespace dat = devhost::profile::dat;
using devhost::profile::OpenStatus;

namespace testing_support {

namespace {

// Makes damaged variants of a sound messenger profile, each paired with the open status and the
// piece of message expected for it. Parse first finds where the records lie, then single fields
// are overwritten in a copy of the bytes, so that each variant differs from the original in a
// known place. BrokenDats damages the header, the contacts and the settings blocks;
// BrokenHistories damages event histories and needs a profile that has them. MessengerProfileTest
// loads the original and writes copies of it for tests to work on.
std::string Put32(std::string bytes, size_t at, uint32_t v)
{
    // Lowest byte first: 0x00000701 is stored as 01 07 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

uint32_t Get32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended and
    // setting the higher bits.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t{static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)])} << (8 * i);
    return v;
}

// A record's place in the file: where it starts and where it ends.
struct Span {
    uint32_t at;
    uint64_t end;
    bool event;
};

// The user and the contacts.
std::vector<const dat::Contact*> AllContacts(const dat::Profile& p)
{
    // The user's record is held apart from p.contacts but has settings and events of its own. The
    // pointers lead into p, which must outlive the list.
    std::vector<const dat::Contact*> all{&p.user};
    for (const dat::Contact& c : p.contacts)
        all.push_back(&c);
    return all;
}

// Every record of the profile p read from bytes, the events included.
std::vector<Span> Records(const std::string& bytes, const dat::Profile& p)
{
    std::vector<Span> all{{0, dat::HeaderSize, false}};
    for (const auto& m : p.modules)
        all.push_back({m.first, m.first + dat::ModuleFixedSize + uint64_t{m.second.size()}, false});
    for (const dat::Contact* c : AllContacts(p)) {
        all.push_back({c->at, c->at + uint64_t{dat::ContactSize}, false});
        for (const dat::Block& b : c->blocks)
            all.push_back({b.at, b.at + uint64_t{dat::SettingsFixedSize} + b.record.cbBlob, false});
        // Events are followed in the raw bytes through ofsNext until it is 0, so bytes must be the
        // same file p was read from, with its links intact.
        for (uint32_t e = c->record.ofsFirstEvent; e != 0; e = Get32(bytes, e + dat::FieldAt(&dat::EventRecord::ofsNext)))
            all.push_back({e, e + uint64_t{dat::EventFixedSize} + Get32(bytes, e + dat::FieldAt(&dat::EventRecord::cbBlob)),
                           true});
    }
    // Order by offset makes neighbours in the list neighbours in the file, which BlockOverAnEvent
    // relies on.
    std::sort(all.begin(), all.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
    return all;
}

// The profile with a settings block grown over the event that follows it,
// and nothing else; empty when the profile has no block right before an event.
std::string BlockOverAnEvent(const std::string& original, const dat::Profile& p)
{
    const std::vector<Span> all = Records(original, p);
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].event || !all[i + 1].event)
            continue;
        // The record before the event may also be the header, a module name or a contact, which
        // have no cbBlob to grow, so only a block at that offset counts. The new size makes the
        // block end 4 bytes into the event: with the event at 1200, the block ends at 1204.
        for (const dat::Contact* c : AllContacts(p))
            for (const dat::Block& b : c->blocks)
                if (b.at == all[i].at)
                    return Put32(original, b.at + dat::FieldAt(&dat::SettingsRecord::cbBlob),
                                 all[i + 1].at + 4 - b.at - dat::SettingsFixedSize);
    }
    return "";
}

// The profile with one more event at the end of a contact's history, past
// the used space the header counts.
std::string EventPastTheUsedSpace(const std::string& original, const dat::Profile& p)
{
    for (const dat::Contact& c : p.contacts) {
        if (c.record.ofsLastEvent == 0)
            continue;
        // The new event starts exactly where the used space ends, and ofsFileEnd is left as it
        // was, so the event lies wholly outside it.
        const uint32_t last = c.record.ofsLastEvent, added = p.header.ofsFileEnd;
        std::string bytes = original;
        dat::EventRecord e;
        e.ofsPrev = last;
        // Borrowed from the event before, so that the module name gives no second reason to refuse
        // the profile.
        e.ofsModuleName = Get32(original, last + dat::FieldAt(&dat::EventRecord::ofsModuleName));
        const std::string record = dat::EncodeEvent(e);
        // A file can be longer than its used space, so it grows only when the record does not fit
        // in what is there.
        if (bytes.size() < added + record.size())
            bytes.resize(added + record.size(), '\0');
        bytes.replace(added, record.size(), record);
        // The event is linked from the one before it and from the contact, and the count goes up
        // by one, so the chain and the count still agree and only the place is wrong.
        bytes = Put32(bytes, last + dat::FieldAt(&dat::EventRecord::ofsNext), added);
        bytes = Put32(bytes, c.at + dat::FieldAt(&dat::ContactRecord::ofsLastEvent), added);
        return Put32(bytes, c.at + dat::FieldAt(&dat::ContactRecord::eventCount), c.record.eventCount + 1);
    }
    return "";
}

}  // namespace

std::string MessengerProfile(const std::string& name)
{
    return std::string(QUORBEL_SOURCE_DIR) + "/../shared/messenger-profiles/" + name;
}

// The view points into bytes and copies nothing, so the string must outlive it and stay unchanged.
dat::View ViewOf(const std::string& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

dat::Profile Parse(const std::string& bytes)
{
    dat::Profile p;
    dat::Fault fault;
    // Throws, as the callers take their offsets from the parsed records and have nothing to damage
    // without them.
    if (!dat::ReadProfile(ViewOf(bytes), &p, &fault))
        throw std::runtime_error("the profile does not read back: " + fault.message);
    return p;
}

// The original needs at least four contacts, a settings block on the first one that begins with
// "MyHandle", and a size of 65536 bytes, which one expected message names.
std::vector<BrokenDat> BrokenDats(const std::string& original)
{
    const dat::Profile p = Parse(original);
    const uint32_t end = p.header.ofsFileEnd;
    const dat::Contact& last = p.contacts.back();
    const dat::Block& block = p.contacts.front().blocks.front();
    std::string noSignature = original;
    noSignature[3] = 'X';
    // The file with one field of the header, or of the record at at, set to v.
    auto header = [&](uint32_t dat::Header::*field, uint32_t v) { return Put32(original, dat::FieldAt(field), v); };
    auto record = [&](uint32_t at, auto field, uint32_t v) { return Put32(original, at + dat::FieldAt(field), v); };
    const auto cbBlob = &dat::SettingsRecord::cbBlob;
    // The name "MyHandle" with its length byte already takes 1 + 8 = 9 bytes, so a block of 8 ends
    // inside its first setting.
    std::string settingPast = record(block.at, cbBlob, 8);      // cbBlob smaller than its settings
    // The first setting's value length, past its block: "MyHandle", type 253, then the WORD.
    std::string lengthPast = Put32(original, block.at + dat::SettingsFixedSize + 1 + 8 + 1, 0xFFFF);
    // Most rows change one field and leave the rest readable, so the message shows which check
    // refused the file. The cut at end - 10 leaves the header promising 10 bytes more than there
    // are. The size 0xFFFFFF00 is near the top of 32 bits, where adding the block's offset can
    // wrap round to a small number.
    return {
        {"no signature", noSignature, OpenStatus::NotAProfile, "does not start with the messenger's profile signature"},
        {"a later driver's version", header(&dat::Header::version, 0x00000800), OpenStatus::NewerSchema,
         "another version of the messenger's database driver (0x00000800"},
        {"an encrypted profile's version", header(&dat::Header::version, 0x00000701), OpenStatus::NewerSchema,
         "or it is encrypted"},
        {"used space past the file", header(&dat::Header::ofsFileEnd, static_cast<uint32_t>(original.size() + 1)),
         OpenStatus::Damaged, "the file holds 65536 bytes"},
        {"cut short", original.substr(0, end - 10), OpenStatus::Damaged, "the file holds"},
        {"cut short inside the header", original.substr(0, dat::HeaderSize - 4), OpenStatus::Damaged,
         "does not start with the messenger's profile signature"},
        {"a chain that leaves the file", header(&dat::Header::ofsFirstContact, 70000), OpenStatus::Damaged,
         "a contact at offset 70000 lies outside"},
        {"a chain that loops", record(last.at, &dat::ContactRecord::ofsNext, p.contacts.front().at),
         OpenStatus::Damaged, "the contact list loops"},
        {"a wrong signature", Put32(original, p.contacts[3].at, dat::ModuleSignature), OpenStatus::Damaged,
         "has a wrong signature"},
        {"settings that loop", record(block.at, &dat::SettingsRecord::ofsNext, block.at), OpenStatus::Damaged, "loop"},
        {"a setting past its block", settingPast, OpenStatus::Damaged, "runs past the block"},
        {"a value's length past its block", lengthPast, OpenStatus::Damaged, "runs past the block"},
        {"a block of no module", record(block.at, &dat::SettingsRecord::ofsModuleName, 45), OpenStatus::Damaged,
         "not in the module list"},
        {"a block's size past the file", record(block.at, cbBlob, 0xFFFFFF00u), OpenStatus::Damaged,
         "past the profile's used space"},
        {"a count that does not match", header(&dat::Header::contactCount, 23), OpenStatus::Damaged,
         "counts 23 contacts"},
        {"a module name past the file", header(&dat::Header::ofsFirstModuleName, end - 2), OpenStatus::Damaged,
         "lies outside"},
    };
}

std::vector<BrokenDat> BrokenHistories(const std::string& original)
{
    const dat::Profile p = Parse(original);
    const std::string blockOverEvent = BlockOverAnEvent(original, p), eventPast = EventPastTheUsedSpace(original, p);
    // An empty string means the profile had no fitting place to damage. Passed on, it would be
    // tested as an empty file instead of a broken history.
    if (blockOverEvent.empty() || eventPast.empty())
        throw std::runtime_error("the profile has no history to break");
    return {
        {"a block's reserve over an event", blockOverEvent, OpenStatus::Damaged, "reaches over the event"},
        {"an event past the used space", eventPast, OpenStatus::Damaged, "lies outside the profile's used space"},
    };
}

}  // namespace testing_support

void MessengerProfileTest::SetUp()
{
    HostTest::SetUp();
    history_ = testing_support::MessengerProfile("history-1251.dat");
    // The skip returns from this SetUp and the test body does not run, but a derived SetUp that
    // calls this one carries on and must check for the skip itself.
    if (!testing_support::FileExists(history_))
        GTEST_SKIP() << "the messenger's profiles are not at " << history_;
    original_ = testing_support::ReadFileBytes(history_);
}

std::string MessengerProfileTest::Copy(const std::string& name)
{
    // Written from the bytes in memory, so a test can change its copy while the shared profile
    // stays as it is.
    testing_support::WriteFileBytes(TempPath(name), original_);
    return TempPath(name);
}
