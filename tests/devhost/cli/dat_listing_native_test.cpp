// The contacts of a messenger's profile listed straight from the file give
// what the listing through the stand-in's table gives, byte for byte, and a
// profile that the table's walk refuses is never listed straight.

#include "devhost/cli/contacts.h"
#include "devhost/cli/terminal_codepage.h"
#include "devhost/profile/dat_format.h"
#include "devhost/profile/dat_listing.h"
#include "devhost/profile/profile_store.h"
#include "tests/support/dat_profiles.h"
#include "tests/support/fixture.h"
#include "tests/support/printed.h"

using devhost::profile::Changes;
using devhost::profile::ContactListing;
using devhost::profile::OpenStatus;
using devhost::profile::ProfileStore;
namespace dat = devhost::profile::dat;

namespace {

// All a listing of the contacts shows of a profile.
struct Shown {
    bool listed = false;         // read straight from the file
    std::string table, json, hint;
    std::vector<std::string> warnings;
};

// A profile with records of every kind a listing takes, and its settings
// built back to back as the driver appends them.
class DatBuilder {
public:
    DatBuilder()
    {
        file_.assign(dat::HeaderSize, '\0');
        header_.ofsUser = Append(dat::EncodeContact({}));
    }
    uint32_t Module(const std::string& name)
    {
        uint32_t at = Append(dat::EncodeModule({header_.ofsFirstModuleName, name}));
        header_.ofsFirstModuleName = at;
        return at;
    }
    // A contact at the chain's head; its blocks are added after it.
    void Contact()
    {
        dat::ContactRecord c;
        c.ofsNext = header_.ofsFirstContact;
        contact_ = header_.ofsFirstContact = Append(dat::EncodeContact(c));
        ++header_.contactCount;
        record_ = c;
    }
    void Block(uint32_t module, const std::vector<dat::Setting>& settings)
    {
        dat::SettingsRecord r{record_.ofsFirstSettings, module, dat::ReserveFor(dat::SettingsSpace(settings))};
        record_.ofsFirstSettings = Append(dat::EncodeSettings(r, settings));
        file_.replace(contact_, dat::ContactSize, dat::EncodeContact(record_));
    }
    std::string Bytes()
    {
        header_.ofsFileEnd = static_cast<uint32_t>(file_.size());
        std::string out = file_;
        out.replace(0, dat::HeaderSize, dat::EncodeHeader(header_));
        out.resize((out.size() / dat::FileStep + 1) * dat::FileStep, '\0');
        return out;
    }

private:
    uint32_t Append(const std::string& bytes)
    {
        uint32_t at = static_cast<uint32_t>(file_.size());
        file_ += bytes;
        return at;
    }
    std::string file_;
    dat::Header header_;
    uint32_t contact_ = 0;
    dat::ContactRecord record_;
};

dat::Setting Text(const std::string& name, const std::string& value, uint8_t type = dat::TypeAnsi)
{
    return {name, type, value};
}

dat::Setting Number(const std::string& name, uint8_t type, uint32_t value)
{
    return {name, type, dat::FixedValue(type, value)};
}

// Contacts that take every road of a row: numbers and texts of both kinds,
// the protocol's nickname for a contact without a name of the user's, values
// given twice (the last one the host holds stands), types the host does not
// hold, names cut at a NUL as the host keys them, UTF-8 names the code page
// cannot hold, and letters outside ASCII for the code page's hint.
std::string EveryRoad(bool movedBlock)
{
    DatBuilder b;
    const uint32_t icq = b.Module("ICQ"), jabber = b.Module("JABBER"), protocol = b.Module("Protocol"),
                   clist = b.Module("CList"), groups = b.Module("CListGroups"), cut = b.Module(std::string("ICQ\0x", 5)),
                   other = b.Module("MSN");
    b.Contact();
    b.Block(icq, {Number("UIN", dat::TypeDword, 123456), Text("Nick", "Icq Nick")});
    b.Block(protocol, {Text("p", "ICQ")});
    b.Block(clist, {Text("MyHandle", "Anna"), Text("Group", "Friends\\Work")});
    b.Contact();
    b.Block(jabber, {Text("jid", "bob@example.org"), Text("Nick", "Bobby", dat::TypeUtf8)});
    b.Block(protocol, {Text("p", "JABBER")});
    b.Contact();   // no name of the user's: the protocol's nickname
    b.Block(icq, {Number("UIN", dat::TypeWord, 777), Text("Nick", "\xc3\xa9mile", dat::TypeUtf8)});
    b.Block(protocol, {Text("p", "ICQ", dat::TypeUtf8)});
    b.Block(clist, {Number("MyHandle", dat::TypeByte, 5), Text("Group", "Caf\xe9")});
    b.Contact();   // values given twice, and a blob in the place of a number
    b.Block(icq, {Number("UIN", dat::TypeDword, 1), Text("Nick", "")});
    b.Block(icq, {Number("UIN", dat::TypeDword, 2), Text("UIN", "blob", dat::TypeBlob)});
    b.Block(clist, {Text("Group", "First"), Text("Group", "Second")});
    b.Block(protocol, {Text("p", "ICQ")});
    b.Contact();   // a module named with a NUL, and a nickname in the group list's module
    b.Block(cut, {Text("Nick", "Cut", dat::TypeAnsi), Number("UIN", dat::TypeDword, 99)});
    b.Block(groups, {Text("Nick", "\x01\xe6\x97\xa5\xe6\x9c\xac", dat::TypeUtf8)});
    b.Block(protocol, {Text("p", "ICQ")});
    b.Contact();   // names in UTF-8 that code page 1252 cannot hold, and one it can
    b.Block(clist, {Text("MyHandle", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0", dat::TypeUtf8),
                    Text("Group", "K\xc3\xb6ln", dat::TypeUtf8)});
    b.Block(other, {Text("Nick", "\xd0\x91", dat::TypeUtf8)});
    b.Block(protocol, {Text("p", "MSN")});
    b.Contact();   // nothing at all
    b.Contact();   // a text where a number goes, and a JID with a UIN
    b.Block(icq, {Text("UIN", "12")});
    b.Block(jabber, {Text("jid", "carol@example.org", dat::TypeUtf8)});
    b.Block(icq, {Number("UIN", dat::TypeDword, 4242)});
    if (movedBlock) {
        // A block that grew is written again at the end, above every contact.
        b.Contact();
        b.Block(clist, {Text("MyHandle", "Dora")});
        b.Contact();
        b.Block(icq, {Number("UIN", dat::TypeDword, 5555)});
    }
    std::string bytes = b.Bytes();
    if (movedBlock) {
        // The newest contact's first block moves above the file's end.
        dat::Profile p = testing_support::Parse(bytes);
        const dat::Contact& older = p.contacts[1];
        dat::ContactRecord record = older.record;
        dat::Header h = p.header;
        const uint32_t at = h.ofsFileEnd;
        std::vector<dat::Setting> settings = older.blocks[0].settings;
        settings.push_back(Text("Group", "Moved"));
        dat::SettingsRecord r{older.blocks[0].record.ofsNext, older.blocks[0].record.ofsModuleName,
                              dat::ReserveFor(dat::SettingsSpace(settings))};
        const std::string block = dat::EncodeSettings(r, settings);
        bytes.replace(at, block.size(), block);
        record.ofsFirstSettings = at;
        bytes.replace(older.at, dat::ContactSize, dat::EncodeContact(record));
        h.ofsFileEnd = at + static_cast<uint32_t>(block.size());
        bytes.replace(0, dat::HeaderSize, dat::EncodeHeader(h));
    }
    return bytes;
}

class DatListingTest : public HostTest {
protected:
    // The listing of the profile at path with the texts read in codePage
    // (0: the one kept for it): straight from the file where that can be,
    // else (or when straight is false) through the host.
    Shown ListingOf(const std::string& path, int codePage, bool straight)
    {
        Shown shown;
        OpenStatus status;
        std::string error;
        std::unique_ptr<ProfileStore> store =
            devhost::profile::OpenProfileFor(path, {Changes::Nothing, codePage, 1000}, &status, &error);
        EXPECT_NE(store, nullptr) << error;
        if (store == nullptr)
            return shown;
        host().Reset();
        shown.listed = straight && store->ReadListing(&shown.hint);
        if (!shown.listed) {
            EXPECT_TRUE(store->LoadShown(host(), quorbel_cli::ContactsShown, &error)) << error;
            shown.hint = store->CodePageHint(host());
        }
        EXPECT_EQ(store->Listing() != nullptr, shown.listed);
        int cp = 0;
        EXPECT_TRUE(store->TextsCodePage(host(), &cp, &error)) << error;
        quorbel_cli::SetRunCodePage(cp);
        host().SetCodePage(cp);
        shown.table = testing_support::PrintedBy([&] { quorbel_cli::ListContacts(host(), store->Listing(), false); });
        shown.json = testing_support::PrintedBy([&] { quorbel_cli::ListContacts(host(), store->Listing(), true); });
        shown.warnings = store->Warnings();
        EXPECT_TRUE(store->Close());
        return shown;
    }

    // Both listings of the profile in bytes, for each code page, which must
    // agree; the straight one must have been read straight.
    void ExpectSameListings(const std::string& bytes)
    {
        const std::string path = WriteTemp("listed.dat", bytes);
        for (int cp : {0, 1251, 1252, 65001}) {
            SCOPED_TRACE(cp);
            Shown straight = ListingOf(path, cp, true), hosted = ListingOf(path, cp, false);
            EXPECT_TRUE(straight.listed);
            EXPECT_EQ(straight.table, hosted.table);
            EXPECT_EQ(straight.json, hosted.json);
            EXPECT_EQ(straight.warnings, hosted.warnings);
            EXPECT_EQ(straight.hint, hosted.hint);
        }
    }
};

TEST_F(DatListingTest, AProfileOfEveryRoadListsAsThroughTheHost)
{
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "a block moved above the contacts" : "as the driver appends them");
        ExpectSameListings(EveryRoad(moved));
    }
    // Not a listing that is trivially empty: every road shows.
    // Read in the code page kept for it, none: the hint shows.
    Shown shown = ListingOf(WriteTemp("listed.dat", EveryRoad(false)), 0, true);
    for (const char* seen : {"123456", "bob@example.org", "\xc3\xa9mile", "Second", "Cut", "K\xc3\xb6ln", "Caf\xc3\xa9",
                             "carol@example.org"})
        EXPECT_NE(shown.table.find(seen), std::string::npos) << seen << "\n" << shown.table;
    EXPECT_EQ(shown.warnings.size(), 1u);
    EXPECT_FALSE(shown.hint.empty());
}

TEST_F(DatListingTest, TheMessengersProfilesListAsThroughTheHost)
{
    const char* names[] = {"history-1251.dat", "cyrillic-1251.dat", "western-1252.dat"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = testing_support::MessengerProfile(name);
        if (!testing_support::FileExists(path))
            GTEST_SKIP() << "the messenger's profiles are not at " << path;
        ExpectSameListings(testing_support::ReadFileBytes(path));
    }
}

// Whatever the walk through the host refuses is never listed straight, so
// that its message is the one the user sees; a broken history, which no
// listing reads, lists as ever.
TEST_F(DatListingTest, ABrokenProfileIsNeverListedStraight)
{
    const std::string history = testing_support::MessengerProfile("history-1251.dat");
    if (!testing_support::FileExists(history))
        GTEST_SKIP() << "the messenger's profiles are not at " << history;
    const std::string original = testing_support::ReadFileBytes(history);
    std::vector<testing_support::BrokenDat> broken = testing_support::BrokenDats(original);
    // The generated profile's own faults: a block shared by two contacts, a
    // contact chain that loops, and a count too high.
    {
        std::string bytes = EveryRoad(false);
        dat::Profile p = testing_support::Parse(bytes);
        dat::ContactRecord first = p.contacts[0].record;
        first.ofsFirstSettings = p.contacts[2].record.ofsFirstSettings;
        std::string shared = bytes;
        shared.replace(p.contacts[0].at, dat::ContactSize, dat::EncodeContact(first));
        broken.push_back({"a block of two contacts", shared, OpenStatus::Damaged, ""});
        dat::ContactRecord last = p.contacts.back().record;
        last.ofsNext = p.contacts[2].at;
        std::string loop = bytes;
        loop.replace(p.contacts.back().at, dat::ContactSize, dat::EncodeContact(last));
        broken.push_back({"a chain that loops", loop, OpenStatus::Damaged, ""});
        dat::Header h = p.header;
        ++h.contactCount;
        std::string counted = bytes;
        counted.replace(0, dat::HeaderSize, dat::EncodeHeader(h));
        broken.push_back({"a count too high", counted, OpenStatus::Damaged, ""});
    }
    for (const testing_support::BrokenDat& c : broken) {
        SCOPED_TRACE(c.name);
        ContactListing listing;
        std::vector<std::string> unheld;
        EXPECT_FALSE(devhost::profile::ReadDatListing(testing_support::ViewOf(c.bytes), 1252, &listing, &unheld));
        const std::string path = WriteTemp("bad.dat", c.bytes);
        OpenStatus status;
        std::string error;
        auto store = devhost::profile::OpenProfileFor(path, {Changes::Nothing, 1252, 1000}, &status, &error);
        if (store == nullptr)
            continue;   // refused at opening already
        std::string hint;
        EXPECT_FALSE(store->ReadListing(&hint));
        host().Reset();
        EXPECT_FALSE(store->LoadShown(host(), quorbel_cli::ContactsShown, &error)) << "the walk accepts it too";
    }
    for (const testing_support::BrokenDat& c : testing_support::BrokenHistories(original)) {
        SCOPED_TRACE(c.name);
        ExpectSameListings(c.bytes);
    }
}

}  // namespace
