// The messenger's own profile file behind the stand-in: read as its driver
// gives it, refused when broken, and changed as its driver changes it, with
// every other byte kept.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "devhost/profile/dat_editor.h"
#include "devhost/profile/dat_format.h"
#include "devhost/profile/dat_store.h"
#include "devhost/profile/kept_codepage.h"
#include "devhost/profile/profile_store.h"
#include "host/names.h"
#include "tests/support/dat_profiles.h"
#include "tests/support/fixture.h"
#include "tests/support/profile_runs.h"

using devhost::Host;
using devhost::Value;
using devhost::profile::Access;
using devhost::profile::OpenProfileStore;
using devhost::profile::OpenStatus;
using devhost::profile::ProfileStore;
using testing_support::Parse;
using testing_support::ReadFileBytes;
using testing_support::ViewOf;
using testing_support::WriteFileBytes;
namespace dat = devhost::profile::dat;

namespace {

const dat::Block* BlockOf(const dat::Contact& c, const std::string& module)
{
    for (const dat::Block& b : c.blocks)
        if (b.module == module)
            return &b;
    return nullptr;
}

class DatStoreTest : public MessengerProfileTest {
protected:
    std::unique_ptr<ProfileStore> OpenInto(const std::string& path, int codePage = 1251,
                                           Access access = Access::ReadWrite)
    {
        OpenStatus status;
        std::string error;
        auto store = OpenProfileStore(path, 1000, codePage, &status, &error, access);
        if (store == nullptr)
            throw std::runtime_error("the profile did not open: " + error);
        host().Reset();
        std::string loadError;
        EXPECT_TRUE(store->LoadInto(host(), &loadError)) << loadError;
        return store;
    }

    HANDLE ByUin(DWORD uin)
    {
        for (HANDLE c : host().Contacts()) {
            std::optional<Value> v = host().Find(c, "ICQ", "UIN");
            if (v && v->number == uin)
                return c;
        }
        return nullptr;
    }
};

TEST_F(DatStoreTest, GivesTheContactsAndSettingsAsTheMessengersDriverGivesThem)
{
    auto store = OpenInto(Copy());
    const dat::Profile file = Parse(original_);
    ASSERT_EQ(host().ContactCount(), 22);
    // The newest first, with the contacts' offsets as handles.
    std::vector<DWORD> walked;
    for (INT_PTR c = host().Call(SvcFindFirst, 0, 0); c != 0; c = host().Call(SvcFindNext, static_cast<WPARAM>(c), 0))
        walked.push_back(Host::IdOf(reinterpret_cast<HANDLE>(c)));
    std::vector<DWORD> chain;
    for (const dat::Contact& c : file.contacts)
        chain.push_back(c.at);
    EXPECT_EQ(walked, chain);

    struct Row {
        DWORD uin;
        const char* module;
        const char* setting;
        std::string text;        // as the plug-in reads it, in windows-1251
    } rows[] = {
        {100001, "CList", "MyHandle", "Alice"},
        {100012, "CList", "MyHandle", "\xce\xeb\xfc\xe3\xe0"},                        // ANSI text
        {100012, "CList", "Group", "\xc4\xf0\xf3\xe7\xfc\xff\\\xd8\xea\xee\xeb\xe0"},  // UTF-8, converted
        {100016, "CList", "MyHandle", "\xde\xf0\xe8\xe9"},                            // UTF-8, converted
        {100009, "CList", "Group", "Work\\Dev\\Old"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.uin) + " " + r.setting);
        HANDLE c = ByUin(r.uin);
        ASSERT_NE(c, nullptr);
        std::optional<Value> v = host().Find(c, r.module, r.setting);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->type, DbvtText);
        EXPECT_EQ(v->text, r.text);
    }
    EXPECT_EQ(host().Find(ByUin(100014), "CList", "Hidden")->number, 1u);
    EXPECT_NE(ByUin(4294967295u), nullptr);
    EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Friends", "Friends\\School", "Work", "Work\\Dev",
                                                         "Work\\Dev\\Old", "\xc4\xf0\xf3\xe7\xfc\xff",
                                                         "\xc4\xf0\xf3\xe7\xfc\xff\\\xd8\xea\xee\xeb\xe0", "Family"}));

    // Every type of the test module on the user.
    struct Typed {
        const char* setting;
        BYTE type;
        DWORD number;
        std::string text;
    } typed[] = {
        {"ByteFF", DbvtByte, 255, ""},
        {"WordFFFF", DbvtWord, 65535, ""},
        {"DwordFFFFFFFF", DbvtDword, 4294967295u, ""},
        {"EmptyStr", DbvtText, 0, ""},
        {"LongStr", DbvtText, 0, std::string(original_.substr(original_.find("0123456789"), 300))},
        {"Utf8Ascii", DbvtText, 0, "plain ascii"},
        {"TypeChange", DbvtByte, 8, ""},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.setting);
        std::optional<Value> v = host().Find(nullptr, "QTest", t.setting);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->type, t.type);
        EXPECT_EQ(v->type == DbvtText ? 0u : v->number, t.number);
        EXPECT_EQ(v->text, t.text);
    }
    // Blobs stay in the file only; the plug-in sees a ? for each character
    // of a UTF-8 text that windows-1251 lacks. No command shows those texts
    // (they are not names or groups): no warning.
    EXPECT_FALSE(host().Find(nullptr, "QTest", "Blob").has_value());
    ASSERT_TRUE(host().Find(nullptr, "QTest", "Utf8NotInCp1251").has_value());
    EXPECT_EQ(host().Find(nullptr, "QTest", "Utf8NotInCp1251")->text, "?? ?");
    EXPECT_EQ(host().Find(nullptr, "QTest", "Utf8Cyr")->text, "\xcf\xf0\xe8\xe2\xe5\xf2, \xa8\xe6\xe8\xea ?");
    EXPECT_EQ(store->Warnings(), std::vector<std::string>{});
    EXPECT_TRUE(store->Close());
    EXPECT_EQ(ReadFileBytes(TempPath("me.dat")), original_) << "reading changed the file";
}

TEST_F(DatStoreTest, ABrokenProfileIsRefusedAndLeftAsItIs)
{
    for (const testing_support::BrokenDat& c : testing_support::BrokenDats(original_)) {
        SCOPED_TRACE(c.name);
        std::string path = WriteTemp("bad.dat", c.bytes);
        OpenStatus status;
        std::string error;
        EXPECT_EQ(OpenProfileStore(path, 100, 1252, &status, &error), nullptr);
        EXPECT_EQ(status, c.status) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1)
            << "a file was left beside it";
    }
}

// A record whose space another's reaches over would be overwritten by the
// first write there; the events count as much as the contacts and settings.
TEST_F(DatStoreTest, AHistoryThatSharesBytesWithAnotherRecordIsNotWritten)
{
    for (const testing_support::BrokenDat& c : testing_support::BrokenHistories(original_)) {
        SCOPED_TRACE(c.name);
        std::string path = WriteTemp("bad.dat", c.bytes);
        OpenStatus status;
        std::string error;
        EXPECT_EQ(OpenProfileStore(path, 100, 1252, &status, &error), nullptr);
        EXPECT_EQ(status, c.status) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
        // Read only, the history is not walked, and the contacts show.
        auto shown = OpenProfileStore(path, 100, 1252, &status, &error, Access::ReadOnly);
        ASSERT_NE(shown, nullptr) << error;
        host().Reset();
        EXPECT_TRUE(shown->LoadInto(host(), &error)) << error;
        EXPECT_TRUE(shown->Close());
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
}

// The history is checked in the same pass as the contacts and their
// settings, but a profile broken in more than one place is refused for
// what was always found first: every contact and settings block, and the
// header's count, before any event; the user's events before the contacts'.
TEST_F(DatStoreTest, AProfileBrokenInItsHistoryAndElsewhereIsRefusedForWhatComesFirst)
{
    const dat::Profile p = Parse(original_);
    auto put32 = [](std::string bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return bytes;
    };
    size_t early = 0;
    while (early < p.contacts.size() && p.contacts[early].record.ofsFirstEvent == 0)
        ++early;
    ASSERT_LT(early + 1, p.contacts.size()) << "no contact with a history before the last one";
    const uint32_t event = p.contacts[early].record.ofsFirstEvent;
    const std::string history = put32(original_, event + dat::FieldAt(&dat::EventRecord::ofsPrev), 12345);
    const std::string historySays = "the event at offset " + std::to_string(event) + " does not link back";
    const dat::Contact& later = p.contacts.back();
    ASSERT_FALSE(later.blocks.empty());
    const dat::Block& block = later.blocks.front();
    struct Case {
        const char* what;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"the history alone", history, historySays},
        {"and a later contact's settings", put32(history, block.at + dat::FieldAt(&dat::SettingsRecord::cbBlob), 8),
         "in the settings block at offset " + std::to_string(block.at) + " runs past the block"},
        {"and the header's count", put32(history, dat::FieldAt(&dat::Header::contactCount), 99),
         "its header counts 99 contacts, but the contact list holds " + std::to_string(p.contacts.size())},
        {"and a later contact's record", put32(history, later.at, dat::ModuleSignature),
         "the contact at offset " + std::to_string(later.at) + " has a wrong signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteTemp("twice.dat", c.bytes);
        OpenStatus status;
        std::string error;
        EXPECT_EQ(OpenProfileStore(path, 100, 1252, &status, &error), nullptr);
        EXPECT_EQ(status, OpenStatus::Damaged);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
    // A settings block grown over the event after it names the two.
    const std::string over = testing_support::BrokenHistories(original_)[0].bytes;
    uint32_t grown = 0, reach = 0;
    std::vector<const dat::Contact*> all{&p.user};
    for (const dat::Contact& c : p.contacts)
        all.push_back(&c);
    for (const dat::Contact* c : all)
        for (const dat::Block& b : c->blocks) {
            const size_t field = b.at + dat::FieldAt(&dat::SettingsRecord::cbBlob);
            if (over.compare(field, 4, original_, field, 4) != 0) {
                grown = b.at;
                reach = static_cast<uint32_t>(static_cast<unsigned char>(over[field])) |
                        static_cast<uint32_t>(static_cast<unsigned char>(over[field + 1])) << 8 |
                        static_cast<uint32_t>(static_cast<unsigned char>(over[field + 2])) << 16 |
                        static_cast<uint32_t>(static_cast<unsigned char>(over[field + 3])) << 24;
            }
        }
    ASSERT_NE(grown, 0u);
    const std::string path = WriteTemp("over.dat", over);
    OpenStatus status;
    std::string error;
    EXPECT_EQ(OpenProfileStore(path, 100, 1252, &status, &error), nullptr);
    EXPECT_NE(error.find("the settings block at offset " + std::to_string(grown) + " reaches over the event at offset " +
                         std::to_string(grown + dat::SettingsFixedSize + reach - 4)),
              std::string::npos)
        << error;
}

TEST_F(DatStoreTest, AListingGivesTheHostOnlyWhatItShows)
{
    const std::string path = Copy();
    OpenStatus status;
    std::string error;
    auto store = OpenProfileStore(path, 1000, 1251, &status, &error, Access::ReadOnly);
    ASSERT_NE(store, nullptr) << error;
    host().Reset();
    auto nicknamesOnly = [](bool global, const std::string& module, const std::string& setting) {
        return !global && module == "CList" && setting == "MyHandle";
    };
    ASSERT_TRUE(store->LoadShown(host(), nicknamesOnly, &error)) << error;
    // Every contact, in the messenger's order, and of the settings the nicknames alone.
    const dat::Profile file = Parse(original_);
    ASSERT_EQ(host().ContactCount(), static_cast<int>(file.contacts.size()));
    HANDLE newest = reinterpret_cast<HANDLE>(host().Call(SvcFindFirst, 0, 0));
    EXPECT_EQ(Host::IdOf(newest), file.contacts.front().at);
    size_t nicknames = 0;
    for (HANDLE c : host().Contacts()) {
        host().ForEachSetting(c, [&](const devhost::SettingView& v) {
            EXPECT_EQ(std::string(v.module) + "/" + v.setting, "CList/MyHandle");
            ++nicknames;
        });
    }
    EXPECT_GT(nicknames, 0u);
    host().ForEachSetting(nullptr, [](const devhost::SettingView& v) { ADD_FAILURE() << v.module << "/" << v.setting; });
    EXPECT_TRUE(store->Close());
    EXPECT_EQ(ReadFileBytes(path), original_);
}

// The ranges of the file a change may touch: the header, and the records of
// the contacts and blocks named.
struct Touched {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    void Add(uint32_t at, uint32_t size) { ranges.emplace_back(at, at + size); }
    bool Has(size_t at) const
    {
        for (const auto& r : ranges)
            if (at >= r.first && at < r.second)
                return true;
        return false;
    }
};

TEST_F(DatStoreTest, ChangesAreMadeAsTheDriverMakesThemAndEveryOtherByteStays)
{
    const dat::Profile before = Parse(original_);
    std::string path = Copy();
    HANDLE added = nullptr;
    {
        auto store = OpenInto(path);
        host().Call(SvcSetSafetyMode, 0, 0);
        added = host().AddContact();
        host().SetDword(added, "ICQ", "UIN", 5550001);
        host().SetText(added, "Protocol", "p", "ICQ");
        host().SetText(added, "CList", "MyHandle", "New one");
        HANDLE second = host().AddContact();
        host().SetText(second, "NewModule", "x", "1");
        host().SetText(added, "NewModule", "x", "2");
        host().SetDword(ByUin(100001), "ICQ", "UIN", 100099);                          // same size: in place
        host().SetText(ByUin(100002), "ICQ", "Nick", std::string(200, 'b'));           // grows past its block
        host().SetText(nullptr, "CListGroups", "8", "\x01New");                        // a group added
        // The same text as the UTF-8 one the profile holds: nothing changes.
        host().SetText(ByUin(100012), "CList", "Group", "\xc4\xf0\xf3\xe7\xfc\xff\\\xd8\xea\xee\xeb\xe0");
        host().Call(SvcSetSafetyMode, 1, 0);
        ASSERT_TRUE(store->Close()) << store->Failure();
    }
    const std::string bytes = ReadFileBytes(path);
    const dat::Profile after = Parse(bytes);

    // New contacts at the head of the chain, the counters true.
    ASSERT_EQ(after.contacts.size(), before.contacts.size() + 2);
    EXPECT_EQ(after.header.contactCount, before.header.contactCount + 2);
    EXPECT_EQ(after.contacts[1].at, before.header.ofsFileEnd);
    EXPECT_EQ(after.contacts[2].at, before.contacts[0].at);
    EXPECT_EQ(bytes.size() % dat::FileStep, 0u);
    // One new module name, at the head of its chain.
    ASSERT_EQ(after.modules.size(), before.modules.size() + 1);
    EXPECT_EQ(after.modules[0].second, "NewModule");
    // New blocks hold the driver's reserve and go to the head of the contact's modules.
    const dat::Contact& fresh = after.contacts[1];
    ASSERT_EQ(fresh.blocks.size(), 4u);
    EXPECT_EQ(fresh.blocks[0].module, "NewModule");
    for (const dat::Block& b : fresh.blocks)
        EXPECT_EQ(b.record.cbBlob, dat::BlobStep) << b.module;

    // The moved block left its old space as slack; its contact's chain leads to it.
    auto beforeBob = std::find_if(before.contacts.begin(), before.contacts.end(), [&](const dat::Contact& c) {
        const dat::Block* icq = BlockOf(c, "ICQ");
        return icq != nullptr && icq->settings[0].value == dat::FixedValue(4, 100002);
    });
    ASSERT_NE(beforeBob, before.contacts.end());
    const dat::Block* oldIcq = BlockOf(*beforeBob, "ICQ");
    const dat::Contact* afterBob = nullptr;
    for (const dat::Contact& c : after.contacts)
        if (c.at == beforeBob->at)
            afterBob = &c;
    ASSERT_NE(afterBob, nullptr);
    const dat::Block* newIcq = BlockOf(*afterBob, "ICQ");
    ASSERT_NE(newIcq, nullptr);
    EXPECT_GE(newIcq->at, before.header.ofsFileEnd);
    EXPECT_EQ(newIcq->record.cbBlob % dat::BlobStep, 0u);
    EXPECT_EQ(after.header.slackSpace, before.header.slackSpace + dat::SettingsFixedSize + oldIcq->record.cbBlob);

    // Every byte of the old used space outside what changed is as it was:
    // history, other modules, unknown types, the UTF-8 texts.
    Touched touched;
    touched.Add(0, dat::HeaderSize);
    touched.Add(oldIcq->at, dat::SettingsFixedSize + oldIcq->record.cbBlob);
    // The moved block keeps its place in the chain: what led to it leads to its new place.
    for (size_t i = 0; i < beforeBob->blocks.size(); ++i)
        if (beforeBob->blocks[i].module == "ICQ") {
            if (i == 0)
                touched.Add(beforeBob->at, dat::ContactSize);
            else
                touched.Add(beforeBob->blocks[i - 1].at, dat::SettingsFixedSize);
        }
    auto alice = std::find_if(before.contacts.begin(), before.contacts.end(), [&](const dat::Contact& c) {
        const dat::Block* icq = BlockOf(c, "ICQ");
        return icq != nullptr && icq->settings[0].value == dat::FixedValue(4, 100001);
    });
    const dat::Block* aliceIcq = BlockOf(*alice, "ICQ");
    touched.Add(aliceIcq->at, dat::SettingsFixedSize + aliceIcq->record.cbBlob);
    const dat::Block* groups = BlockOf(before.user, "CListGroups");
    touched.Add(groups->at, dat::SettingsFixedSize + groups->record.cbBlob);
    for (size_t i = 0; i < before.header.ofsFileEnd; ++i)
        if (!touched.Has(i)) {
            ASSERT_EQ(bytes[i], original_[i]) << "byte " << i << " changed";
        }
    for (const dat::Contact& c : after.contacts) {
        dat::Fault fault;
        EXPECT_TRUE(dat::WalkEvents(dat::UsedSpace(ViewOf(bytes), after.header), c.at, c.record, &fault))
            << fault.message;
    }

    // Read back, the host holds what was written; the group stayed UTF-8.
    auto store = OpenInto(path);
    EXPECT_EQ(Host::IdOf(reinterpret_cast<HANDLE>(host().Call(SvcFindFirst, 0, 0))), after.contacts[0].at);
    ASSERT_NE(ByUin(5550001), nullptr);
    EXPECT_EQ(host().Find(ByUin(5550001), "CList", "MyHandle")->text, "New one");
    EXPECT_EQ(host().Find(ByUin(5550001), "NewModule", "x")->text, "2");
    EXPECT_NE(ByUin(100099), nullptr);
    EXPECT_EQ(host().Find(ByUin(100002), "ICQ", "Nick")->text, std::string(200, 'b'));
    EXPECT_EQ(host().Groups().back(), "New");
    for (const dat::Contact& c : after.contacts)
        if (const dat::Block* clist = BlockOf(c, "CList"))
            for (const dat::Setting& s : clist->settings)
                if (s.name == "Group" && s.value.find("\xd0\x94") == 0) {
                    EXPECT_EQ(s.type, dat::TypeUtf8);
                }
    store->Close();
}

// Read in windows-1252, the Cyrillic group names the messenger keeps as
// UTF-8 keep their numbers: a group the plug-in adds takes the next free one,
// and the names stay in the file as they were.
TEST_F(DatStoreTest, TextsTheCodePageCannotHoldKeepTheirPlaces)
{
    std::string path = Copy();
    {
        auto store = OpenInto(path, 1252);
        std::vector<std::string> groups = host().Groups();
        ASSERT_EQ(groups.size(), 8u);
        EXPECT_EQ(groups[5], "??????");
        host().AddGroup("New");
        // The plug-in's start writes what it read: nothing changes.
        host().SetText(nullptr, "CListGroups", "5", "\x05??????");
        ASSERT_TRUE(store->Close()) << store->Failure();
    }
    const dat::Profile before = Parse(original_), after = Parse(ReadFileBytes(path));
    const dat::Block* was = BlockOf(before.user, "CListGroups");
    const dat::Block* now = BlockOf(after.user, "CListGroups");
    ASSERT_NE(now, nullptr);
    ASSERT_EQ(now->settings.size(), was->settings.size() + 1);
    for (size_t i = 0; i < was->settings.size(); ++i) {
        EXPECT_EQ(now->settings[i].type, was->settings[i].type) << i;
        EXPECT_EQ(now->settings[i].value, was->settings[i].value) << i;
    }
    EXPECT_EQ(now->settings.back().name, "8");
    EXPECT_EQ(now->settings.back().value, "\x01New");
}

TEST_F(DatStoreTest, OneRunChangesAProfileAtATime)
{
    std::string path = Copy();
    auto writer = OpenInto(path);
    OpenStatus status;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    for (Access access : {Access::ReadWrite, Access::ReadOnly}) {
        EXPECT_EQ(OpenProfileStore(path, 300, 1251, &status, &error, access), nullptr);
        EXPECT_EQ(status, OpenStatus::Busy) << error;
        EXPECT_NE(error.find("in use by another run of quorbel"), std::string::npos) << error;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "no opener waited";
    HANDLE c = host().AddContact();
    host().SetDword(c, "ICQ", "UIN", 31337);
    ASSERT_TRUE(writer->Close());
    // Once it is done, the next run finds its changes.
    auto next = OpenInto(path);
    EXPECT_NE(ByUin(31337), nullptr);
    next->Close();
}

TEST_F(DatStoreTest, AProfileReadOnlyOnDiskStillLists)
{
    std::string path = Copy();
    auto store = OpenInto(path, 1251, Access::ReadOnly);
    EXPECT_EQ(host().ContactCount(), 22);
    // What the plug-in's start writes lives in memory only.
    host().SetText(nullptr, "Uninstall", ModuleName, ModuleName);
    EXPECT_TRUE(store->Close());
    EXPECT_EQ(ReadFileBytes(path), original_);
}

TEST_F(DatStoreTest, ANewProfileIsWhatTheDriverMakes)
{
    std::string path = TempPath("new.dat");
    OpenStatus status;
    std::string error;
    auto store = OpenProfileStore(path, 1000, 1252, &status, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(status, OpenStatus::Created);
    host().Reset();
    ASSERT_TRUE(store->LoadInto(host(), &error));
    HANDLE c = host().AddContact();
    host().SetDword(c, "ICQ", "UIN", 42);
    ASSERT_TRUE(store->Close()) << store->Failure();
    const std::string bytes = ReadFileBytes(path);
    const dat::Profile p = Parse(bytes);
    EXPECT_EQ(bytes.size(), dat::FileStep);
    EXPECT_EQ(bytes.substr(0, sizeof dat::Signature), std::string(reinterpret_cast<const char*>(dat::Signature), sizeof dat::Signature));
    EXPECT_EQ(p.header.ofsUser, dat::HeaderSize);
    EXPECT_EQ(p.header.contactCount, 1u);
    EXPECT_EQ(p.contacts[0].at, dat::HeaderSize + dat::ContactSize);
    EXPECT_EQ(p.modules.size(), 1u);
    EXPECT_EQ(p.header.ofsFileEnd, dat::HeaderSize + 2 * dat::ContactSize + dat::ModuleFixedSize + 3 +
                                       dat::SettingsFixedSize + dat::BlobStep);
}

// A new messenger's profile made in a run that names its code page is read
// in it from then on: the profile names none. Not one that the run did not
// write, nor an existing one; and where the code page cannot be kept, the
// run is told so after the profile is closed.
using NewDatProfileTest = HostTest;

TEST_F(NewDatProfileTest, KeepsTheCodePageItWasMadeIn)
{
    using devhost::profile::Changes;
    using devhost::profile::KeptCodePage;
    using devhost::profile::OpenProfileFor;
    testing_support::ScopedConfigHome config(TempPath("config"));
    auto run = [&](const std::string& path, int codePage, bool addsOne) {
        OpenStatus status;
        std::string error;
        auto store = OpenProfileFor(path, {Changes::Contacts, codePage, 1000}, &status, &error);
        EXPECT_NE(store, nullptr) << error;
        if (store == nullptr)
            return std::string("not opened");
        host().Reset();
        EXPECT_TRUE(store->LoadInto(host(), &error)) << error;
        if (addsOne)
            host().SetDword(host().AddContact(), "ICQ", "UIN", 42);
        EXPECT_TRUE(store->Close()) << store->Failure();
        return store->CloseNote();
    };
    const std::string made = TempPath("made.dat"), empty = TempPath("empty.dat");
    EXPECT_EQ(run(made, 1251, true), "");
    EXPECT_EQ(KeptCodePage(made), 1251);
    // An existing profile keeps what was kept for it: --codepage is for one run.
    EXPECT_EQ(run(made, 1250, true), "");
    EXPECT_EQ(KeptCodePage(made), 1251);
    // A run that wrote nothing left no profile, and keeps nothing for it.
    EXPECT_EQ(run(empty, 1251, false), "");
    EXPECT_FALSE(testing_support::FileExists(empty));
    EXPECT_FALSE(devhost::profile::CodePageKept(empty));

    // quorbel's configuration folder cannot be made under a file.
    WriteFileBytes(TempPath("plain"), "");
    testing_support::ScopedConfigHome unusable(TempPath("plain"));
    const std::string other = TempPath("other.dat");
    const std::string note = run(other, 1251, true);
    EXPECT_EQ(note, "cannot keep the code page in " + TempPath("plain") +
                        "/quorbel/messenger-codepages; give --codepage 1251 with each command instead");
    EXPECT_TRUE(testing_support::FileExists(other)) << "the profile itself was stored all the same";
}

}  // namespace

namespace {

// Two contacts whose blocks hold the same names in other orders, a name two
// modules share (MyHandle), a name first met as a blob (Group), and a name
// the user holds too (Nick).
std::string SharedNamesProfile()
{
    std::string file(dat::HeaderSize, '\0');
    auto append = [&](const std::string& bytes) {
        const uint32_t at = static_cast<uint32_t>(file.size());
        file += bytes;
        return at;
    };
    auto block = [&](uint32_t module, uint32_t next, const std::vector<dat::Setting>& settings) {
        return append(dat::EncodeSettings({next, module, dat::ReserveFor(dat::SettingsSpace(settings))}, settings));
    };
    dat::Header h;
    h.ofsUser = append(dat::EncodeContact({}));
    const uint32_t icq = append(dat::EncodeModule({0, "ICQ"}));
    const uint32_t clist = append(dat::EncodeModule({icq, "CList"}));
    h.ofsFirstModuleName = clist;
    dat::ContactRecord user, older, newer;
    user.ofsFirstSettings = block(icq, 0, {{"Nick", dat::TypeAnsi, "me"}});
    const uint32_t olderAt = append(dat::EncodeContact({}));
    older.ofsFirstSettings = block(clist, block(icq, 0, {{"MyHandle", dat::TypeAnsi, "icq handle"},
                                                          {"Nick", dat::TypeAnsi, "a"},
                                                          {"UIN", dat::TypeDword, dat::FixedValue(4, 1)}}),
                                   {{"Group", dat::TypeBlob, "xx"}, {"MyHandle", dat::TypeAnsi, "A"}});
    const uint32_t newerAt = append(dat::EncodeContact({}));
    newer.ofsNext = olderAt;
    newer.ofsFirstSettings =
        block(icq, block(clist, 0, {{"MyHandle", dat::TypeAnsi, "B"}, {"Group", dat::TypeAnsi, "G"}}),
              {{"UIN", dat::TypeDword, dat::FixedValue(4, 2)}, {"Nick", dat::TypeAnsi, "b"}});
    file.replace(h.ofsUser, dat::ContactSize, dat::EncodeContact(user));
    file.replace(olderAt, dat::ContactSize, dat::EncodeContact(older));
    file.replace(newerAt, dat::ContactSize, dat::EncodeContact(newer));
    h.ofsFirstContact = newerAt;
    h.contactCount = 2;
    h.ofsFileEnd = static_cast<uint32_t>(file.size());
    file.replace(0, dat::HeaderSize, dat::EncodeHeader(h));
    return file;
}

// Each owner's settings as the host walks them: the user's, then the
// contacts' in the host's order.
std::vector<std::string> HeldSettings(const Host& host)
{
    std::vector<std::string> held;
    auto add = [&](const char* owner, HANDLE h) {
        host.ForEachSetting(h, [&](const devhost::SettingView& v) {
            const bool text = v.type == DbvtText || v.type == DbvtUtf8;
            held.push_back(std::string(owner) + " " + v.module + "/" + v.setting + "=" +
                           (text ? std::string(v.text) : std::to_string(v.number)));
        });
    };
    add("user", nullptr);
    for (HANDLE c : host.Contacts())
        add(std::to_string(Host::IdOf(c)).c_str(), c);
    return held;
}

}  // namespace

// The filter is asked for each owner and module apart: the same setting
// name may be shown for contacts and not for the user, or in one module
// and not in another; a name first met with a type the host does not hold
// is still given where it holds one.
TEST_F(DatStoreTest, TheFilterIsAskedForEachModuleAndOwnerApart)
{
    const std::string bytes = SharedNamesProfile();
    const std::string path = WriteTemp("names.dat", bytes);
    const dat::Profile file = Parse(bytes);
    ASSERT_EQ(file.contacts.size(), 2u);
    const std::string newer = std::to_string(file.contacts[0].at), older = std::to_string(file.contacts[1].at);
    OpenStatus status;
    std::string error;
    auto store = OpenProfileStore(path, 1000, 1252, &status, &error, Access::ReadOnly);
    ASSERT_NE(store, nullptr) << error;
    host().Reset();
    auto shown = [](bool global, const std::string& module, const std::string& setting) {
        return !global && (module == "CList" || (module == "ICQ" && setting == "Nick"));
    };
    ASSERT_TRUE(store->LoadShown(host(), shown, &error)) << error;
    std::vector<std::string> held = HeldSettings(host());
    std::sort(held.begin(), held.end());
    std::vector<std::string> expected = {
        older + " CList/MyHandle=A", older + " ICQ/Nick=a",
        newer + " CList/Group=G", newer + " CList/MyHandle=B", newer + " ICQ/Nick=b",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(held, expected);
    EXPECT_TRUE(store->Close());
}

// Opened for a change, the profile is checked whole at open, and the load
// reads the settings where that check found them: the host holds what a
// read-only load gives, in the same order.
TEST_F(DatStoreTest, AProfileOpenedForAChangeLoadsAsOneOpenedForReading)
{
    for (const std::string& bytes : {SharedNamesProfile(), original_}) {
        const std::string path = WriteTemp("same.dat", bytes);
        std::vector<std::string> loads[2];
        for (Access access : {Access::ReadOnly, Access::ReadWrite}) {
            SCOPED_TRACE(access == Access::ReadOnly ? "read only" : "read and write");
            auto store = OpenInto(path, 1251, access);
            loads[access == Access::ReadOnly ? 0 : 1] = HeldSettings(host());
            EXPECT_TRUE(store->Close());
        }
        EXPECT_FALSE(loads[0].empty());
        EXPECT_EQ(loads[1], loads[0]);
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }
    // Every setting of a type the host holds, the user's included; the blob is the file's only.
    const std::string bytes = SharedNamesProfile();
    const dat::Profile file = Parse(bytes);
    const std::string newer = std::to_string(file.contacts[0].at), older = std::to_string(file.contacts[1].at);
    auto store = OpenInto(WriteTemp("all.dat", bytes), 1252);
    std::vector<std::string> all = HeldSettings(host());
    EXPECT_TRUE(store->Close());
    std::sort(all.begin(), all.end());
    std::vector<std::string> expected = {
        "user ICQ/Nick=me",
        older + " CList/MyHandle=A", older + " ICQ/MyHandle=icq handle", older + " ICQ/Nick=a", older + " ICQ/UIN=1",
        newer + " CList/Group=G", newer + " CList/MyHandle=B", newer + " ICQ/Nick=b", newer + " ICQ/UIN=2",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}
