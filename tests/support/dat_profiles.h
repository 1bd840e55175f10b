// The messenger's own profiles that the tests work on: the one it wrote,
// read back through the format's reader, copied for a test to change, and
// broken in each way its reader refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/profile/dat_format.h"
#include "devhost/profile/profile_store.h"
#include "tests/support/fixture.h"

namespace testing_support {

// A profile the messenger wrote (see its folder's README).
std::string MessengerProfile(const std::string& name);

// bytes as the format's reader takes them; the caller keeps bytes alive.
devhost::profile::dat::View ViewOf(const std::string& bytes);
// The profile bytes hold; throws when they do not read back.
devhost::profile::dat::Profile Parse(const std::string& bytes);

// A messenger's profile spoilt in one place, what opening it gives, and
// words of the message that refuses it.
struct BrokenDat {
    const char* name;
    std::string bytes;
    devhost::profile::OpenStatus status;
    std::string says;
};
// Every way of breaking original, a profile of the messenger's, that its
// reader must refuse.
std::vector<BrokenDat> BrokenDats(const std::string& original);
// The ways of breaking original's message history that a write must refuse,
// since it could put a record over an event; a listing never reads the history.
std::vector<BrokenDat> BrokenHistories(const std::string& original);

}  // namespace testing_support

// A test on the messenger's history-1251.dat, skipped where it is not there.
class MessengerProfileTest : public HostTest {
protected:
    void SetUp() override;

    // A copy of the messenger's profile to work on.
    std::string Copy(const std::string& name = "me.dat");

    std::string history_, original_;
};
