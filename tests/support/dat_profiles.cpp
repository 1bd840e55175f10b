// The messenger's own profiles that the tests work on.
#include "tests/support/dat_profiles.h"

#include <stdexcept>

namespace dat = devhost::profile::dat;
using devhost::profile::OpenStatus;

namespace testing_support {

namespace {

std::string Put32(std::string bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace

std::string MessengerProfile(const std::string& name)
{
    return std::string(QUORBEL_SOURCE_DIR) + "/../shared/messenger-profiles/" + name;
}

dat::View ViewOf(const std::string& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

dat::Profile Parse(const std::string& bytes)
{
    dat::Profile p;
    dat::Fault fault;
    if (!dat::ReadProfile(ViewOf(bytes), &p, &fault))
        throw std::runtime_error("the profile does not read back: " + fault.message);
    return p;
}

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
    std::string settingPast = record(block.at, cbBlob, 8);      // cbBlob smaller than its settings
    // The first setting's value length, past its block: "MyHandle", type 253, then the WORD.
    std::string lengthPast = Put32(original, block.at + dat::SettingsFixedSize + 1 + 8 + 1, 0xFFFF);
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

}  // namespace testing_support

void MessengerProfileTest::SetUp()
{
    HostTest::SetUp();
    history_ = testing_support::MessengerProfile("history-1251.dat");
    if (!testing_support::FileExists(history_))
        GTEST_SKIP() << "the messenger's profiles are not at " << history_;
    original_ = testing_support::ReadFileBytes(history_);
}

std::string MessengerProfileTest::Copy(const std::string& name)
{
    testing_support::WriteFileBytes(TempPath(name), original_);
    return TempPath(name);
}
