// The messenger tests' walk of a profile's history (dat_events), run as they
// run it, on a small profile whose chains are whole and on copies of it with
// one fault each. The expected output is a regular expression where the
// profile reader words a fault.
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devhost/profile/dat_format.h"
#include "tests/support/child_process.h"
#include "tests/support/fixture.h"

namespace dat = devhost::profile::dat;
using testing_support::Finish;
using testing_support::Outcome;

namespace {

// Three contacts, the newest first as the driver chains them: one with three
// events, one with none, one with two; the offsets of each record.
struct History {
    std::string bytes;
    uint32_t contact[3] = {};      // in chain order
    uint32_t events[3][3] = {};    // each contact's events, first to last
    uint32_t used = 0;             // the end of the used space
};

uint32_t Append(std::string* file, const std::string& bytes)
{
    uint32_t at = static_cast<uint32_t>(file->size());
    *file += bytes;
    return at;
}

void Put32(std::string* bytes, uint32_t at, uint32_t v)
{
    bytes->replace(at, 4, dat::FixedValue(dat::TypeDword, v));
}

History MakeHistory()
{
    const uint32_t counts[3] = {3, 0, 2};
    History h;
    h.bytes.assign(dat::HeaderSize, '\0');
    dat::Header header;
    header.ofsUser = Append(&h.bytes, dat::EncodeContact({}));
    header.ofsFirstModuleName = Append(&h.bytes, dat::EncodeModule({0, "ICQ"}));
    // The oldest contact is written first, and each new one heads the chain.
    for (int i = 2; i >= 0; --i) {
        dat::ContactRecord c;
        c.ofsNext = header.ofsFirstContact;
        c.eventCount = counts[i];
        uint32_t at = Append(&h.bytes, dat::EncodeContact(c));
        uint32_t previous = at;
        for (uint32_t e = 0; e < counts[i]; ++e) {
            dat::EventRecord event;
            event.ofsPrev = previous;
            event.ofsModuleName = header.ofsFirstModuleName;
            event.timestamp = 1700000000 + e;
            event.cbBlob = 5;
            uint32_t ofs = Append(&h.bytes, dat::EncodeEvent(event) + "hello");
            if (e == 0)
                c.ofsFirstEvent = ofs;
            else
                Put32(&h.bytes, previous + dat::FieldAt(&dat::EventRecord::ofsNext), ofs);
            c.ofsLastEvent = ofs;
            h.events[i][e] = previous = ofs;
        }
        h.bytes.replace(at, dat::ContactSize, dat::EncodeContact(c));
        h.contact[i] = header.ofsFirstContact = at;
        ++header.contactCount;
    }
    header.ofsFileEnd = h.used = static_cast<uint32_t>(h.bytes.size());
    h.bytes.replace(0, dat::HeaderSize, dat::EncodeHeader(header));
    h.bytes.resize(dat::FileStep, '\0');
    return h;
}

std::string Line(uint32_t contact, uint32_t count)
{
    return std::to_string(contact) + " " + std::to_string(count) + "\n";
}

std::string Broken(uint32_t contact, const std::string& why)
{
    return "broken chain of the contact at " + std::to_string(contact) + ": " + why + "\n";
}

// The reader's own words for a fault at ofs, whatever they are, on one line.
std::string FaultAt(uint32_t ofs)
{
    return "[^\n]*at offset " + std::to_string(ofs) + "[^\n]*";
}

class DatEventsTest : public HostTest {
protected:
    Outcome Walk(const std::string& bytes)
    {
        std::string path = folder_ + "/profile.dat";
        testing_support::WriteFileBytes(path, bytes);
        testing_support::Child c = testing_support::Spawn(QUORBEL_DAT_EVENTS, {path});
        return Finish(c);
    }
};

TEST_F(DatEventsTest, TellsEachChainWholeOrWhereItBreaks)
{
    const History h = MakeHistory();
    const uint32_t next = dat::FieldAt(&dat::EventRecord::ofsNext);
    const uint32_t prev = dat::FieldAt(&dat::EventRecord::ofsPrev);
    const uint32_t count = dat::FieldAt(&dat::ContactRecord::eventCount);
    const uint32_t firstEvent = dat::FieldAt(&dat::ContactRecord::ofsFirstEvent);
    const uint32_t lastEvent = dat::FieldAt(&dat::ContactRecord::ofsLastEvent);
    const std::string first = Line(h.contact[0], 3), third = Line(h.contact[2], 2);
    struct Case {
        const char* name;
        std::function<void(std::string*)> change;
        std::string out;   // a regular expression
    } cases[] = {
        {"every chain whole", [](std::string*) {}, first + third},
        {"an event links back to another", [&](std::string* b) { Put32(b, h.events[0][2] + prev, h.events[0][0]); },
         Broken(h.contact[0], FaultAt(h.events[0][2])) + third},
        {"an event's signature is wrong", [&](std::string* b) { Put32(b, h.events[2][1], 0); },
         first + Broken(h.contact[2], FaultAt(h.events[2][1]))},
        {"the chain leaves the used space", [&](std::string* b) { Put32(b, h.events[0][2] + next, h.used); },
         Broken(h.contact[0], FaultAt(h.used)) + third},
        {"the chain ends early", [&](std::string* b) { Put32(b, h.events[0][1] + next, 0); },
         Broken(h.contact[0], "2 events walked, 3 counted") + third},
        {"the contact counts fewer events", [&](std::string* b) { Put32(b, h.contact[2] + count, 1); },
         first + Broken(h.contact[2], "2 events walked, 1 counted")},
        {"the contact counts events it has not", [&](std::string* b) { Put32(b, h.contact[1] + count, 1); },
         first + Broken(h.contact[1], "0 events walked, 1 counted") + third},
        {"the contact's last event is another", [&](std::string* b) { Put32(b, h.contact[0] + lastEvent, h.events[0][1]); },
         Broken(h.contact[0], "its last event is at " + std::to_string(h.events[0][2]) + ", the contact's last at " +
                                  std::to_string(h.events[0][1])) +
             third},
        // Another contact's events, whose first links back to that contact.
        {"a chain that is another's", [&](std::string* b) { Put32(b, h.contact[1] + firstEvent, h.events[0][0]); },
         first + Broken(h.contact[1], FaultAt(h.events[0][0])) + third},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = h.bytes;
        c.change(&bytes);
        Outcome o = Walk(bytes);
        EXPECT_THAT(o.out, testing::MatchesRegex(c.out));
        EXPECT_EQ(o.exit, c.out.find("broken") == std::string::npos ? 0 : 1);
        EXPECT_EQ(o.err, "");
    }
}

// A contact chain that is not whole ends the walk there.
TEST_F(DatEventsTest, StopsAtABrokenContactChain)
{
    History h = MakeHistory();
    const uint32_t next = dat::FieldAt(&dat::ContactRecord::ofsNext);
    Put32(&h.bytes, h.contact[0] + next, h.events[0][0]);
    Outcome o = Walk(h.bytes);
    EXPECT_THAT(o.out, testing::MatchesRegex(Line(h.contact[0], 3) + "broken contact chain: " + FaultAt(h.events[0][0]) + "\n"));
    EXPECT_EQ(o.exit, 1);

    Put32(&h.bytes, h.contact[0] + next, h.contact[0]);
    o = Walk(h.bytes);
    EXPECT_EQ(o.out.substr(o.out.rfind("broken")), "broken contact chain: it loops\n");
    EXPECT_EQ(o.exit, 1);
}

TEST_F(DatEventsTest, RefusesWhatIsNoProfile)
{
    Outcome o = Walk("not a profile");
    EXPECT_THAT(o.out, testing::StartsWith("broken header: "));
    EXPECT_EQ(o.exit, 1);

    testing_support::Child c = testing_support::Spawn(QUORBEL_DAT_EVENTS, {folder_ + "/no-such.dat"});
    o = Finish(c);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("no-such.dat"), std::string::npos) << o.err;
    EXPECT_EQ(o.exit, 2);
}

}  // namespace
