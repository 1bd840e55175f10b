// The store of a messenger's profile when another program opens the file while a run has it.
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "devhost/core/host.h"
#include "devhost/profile/profile_store.h"
#include "tests/support/file_holder.h"
#include "tests/support/fixture.h"

namespace {

using testing_support::Hold;
using testing_support::Holder;
using testing_support::ReadFileBytes;

// A program that opens the messenger's profile while a run is under way: the
// run's changes are not put in its place.
TEST(OpenProfileStoreTest, AMessengersProfileOpenedElsewhereDuringARunIsNotReplaced)
{
    std::string folder = testing::TempDir() + "/open-during-run";
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/me.dat";
    unlink(path.c_str());
    devhost::Host& host = devhost::Host::Get();
    devhost::profile::OpenStatus status;
    std::string error;
    {
        auto made = devhost::profile::OpenProfileStore(path, 1000, 1252, &status, &error);
        ASSERT_NE(made, nullptr) << error;
        host.Reset();
        ASSERT_TRUE(made->LoadInto(host, &error)) << error;
        host.AddContact();
        ASSERT_TRUE(made->Close()) << made->Failure();
    }
    const std::string before = ReadFileBytes(path);
    auto store = devhost::profile::OpenProfileStore(path, 1000, 1252, &status, &error);
    ASSERT_NE(store, nullptr) << error;
    host.Reset();
    ASSERT_TRUE(store->LoadInto(host, &error)) << error;
    Holder holder(path, "miranda32.exe", Hold::OtherProgram);
    ASSERT_TRUE(holder.Ready());
    host.AddContact();
    EXPECT_FALSE(store->Close());
    EXPECT_EQ(store->Failure(), "the profile " + path + " is open in miranda32.exe (process " +
                                    std::to_string(holder.Pid()) +
                                    "); close it there first; nothing of this run was stored, the profile holds "
                                    "what it held before");
    host.SetPersistence(nullptr);
    EXPECT_TRUE(ReadFileBytes(path) == before);
}

}  // namespace
