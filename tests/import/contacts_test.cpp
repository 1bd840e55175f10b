// Creation of imported contacts and of their groups in the host's database.
#include "import/contacts.h"

#include "host/names.h"
#include "tests/support/fixture.h"

namespace {

class ImportContactsTest : public HostTest {
protected:
    // Reads the group entries "0", "1" and so on up to the first missing number, so an entry past
    // a gap is not returned. Each text still has its leading flag byte.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> all;
        for (int i = 0;; ++i) {
            auto v = host().Find(nullptr, "CListGroups", std::to_string(i).c_str());
            if (!v)
                return all;
            all.push_back(v->text);
        }
    }
};

TEST_F(ImportContactsTest, NewContactGetsItsFourSettings)
{
    EXPECT_EQ(AddImportedContact("Friends", 123456, "Bob"), AddCreated);
    ASSERT_EQ(host().ContactCount(), 1);
    HANDLE c = host().FirstContact();
    auto uin = host().Find(c, "ICQ", "UIN");
    ASSERT_TRUE(uin.has_value());
    EXPECT_EQ(uin->type, DbvtDword);
    EXPECT_EQ(uin->number, 123456u);
    EXPECT_EQ(host().Find(c, "Protocol", "p")->type, DbvtText);
    EXPECT_EQ(Text(c, "Protocol", "p"), "ICQ");
    EXPECT_EQ(Text(c, "CList", "MyHandle"), "Bob");
    EXPECT_EQ(Text(c, "CList", "Group"), "Friends");
    // The literal is split because F is a hex digit: written as one, "\x01Friends" would take the
    // F into the escape.
    EXPECT_EQ(Entries(), std::vector<std::string>{"\x01" "Friends"});
}

// Only the exact names "General" and "Unknown" leave their setting unwritten. Any other spelling
// is stored as it stands, and even an empty group name makes an entry, which then holds the flag
// byte alone.
TEST_F(ImportContactsTest, UnknownAndGeneralAreComparedByteForByte)
{
    struct {
        const char* group;
        const char* nick;
        const char* groupSetting;
        const char* handle;
        size_t entries;
    } rows[] = {
        {"General", "Unknown", "(missing)", "(missing)", 0},
        {"general", "unknown", "general", "unknown", 1},
        {"General ", "UNKNOWN", "General ", "UNKNOWN", 1},
        {"", "", "", "", 1},
    };
    DWORD uin = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.group);
        // Each row starts from an empty database, so FirstContact can only be the contact this row
        // made.
        ResetHost();
        EXPECT_EQ(AddImportedContact(row.group, uin++, row.nick), AddCreated);
        HANDLE c = host().FirstContact();
        EXPECT_EQ(Text(c, "CList", "Group"), row.groupSetting);
        EXPECT_EQ(Text(c, "CList", "MyHandle"), row.handle);
        EXPECT_EQ(Entries().size(), row.entries);
    }
}

// The UIN alone decides that a contact is there already; the differing group and nick must neither
// be written to it nor leave a new group behind.
TEST_F(ImportContactsTest, PresentUinChangesNothing)
{
    HANDLE old = host().AddContact();
    host().SetDword(old, "ICQ", "UIN", 42);
    host().SetText(old, "CList", "Group", "Old");
    EXPECT_EQ(AddImportedContact("New", 42, "Other"), AddUinPresent);
    EXPECT_EQ(host().ContactCount(), 1);
    EXPECT_EQ(Text(old, "CList", "Group"), "Old");
    EXPECT_EQ(Text(old, "CList", "MyHandle"), "(missing)");
    EXPECT_TRUE(Entries().empty()) << "no group is created for a contact passed over";
}

// Groups may be made only once the host has given a contact, or a refusal would leave an empty
// group in the list.
TEST_F(ImportContactsTest, RefusedContactCreatesNoGroup)
{
    host().refuseAdd = true;
    EXPECT_EQ(AddImportedContact("G", 5, "n"), AddRefused);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ImportContactsTest, FindByUinWalksEveryContactInOrder)
{
    // The host gives the newest contact first: the one added last is met first.
    HANDLE older = host().AddContact();
    host().SetDword(older, "ICQ", "UIN", 77);
    HANDLE first = host().AddContact();
    host().SetDword(first, "ICQ", "UIN", 77);
    HANDLE jabber = host().AddContact();      // no UIN: counts as 0
    host().SetText(jabber, "JABBER", "jid", "a@b");
    EXPECT_EQ(FindContactByUin(77), first);
    EXPECT_EQ(FindContactByUin(0), jabber);
    EXPECT_EQ(FindContactByUin(78), nullptr);
    // From here to EndImportLookups the answers come from the index. With 77 stored twice it has
    // to keep the contact met first in the walk, the newest one; letting later entries overwrite
    // earlier ones would give the older contact.
    BeginImportLookups();
    EXPECT_EQ(FindContactByUin(77), first) << "the index gives the same first match";
    EXPECT_EQ(FindContactByUin(0), jabber);
    EXPECT_EQ(FindContactByUin(78), nullptr);
    EndImportLookups();
}

// The search for a group stops at the first free number, and a new group is written there. In the
// row with a, a gap and X, the search ends at 1 without seeing X at 2, so X is stored a second
// time. The flag byte is left out of the comparison, which is why an entry without one matches not
// even the empty name.
TEST_F(ImportContactsTest, NestedGroupsOutermostFirstAtLowestFreeNumbers)
{
    struct {
        const char* name;
        std::vector<std::string> before;   // entries "0", "1", ...; "(gap)" leaves a number free
        const char* group;
        std::vector<std::string> after;
    } rows[] = {
        {"three levels", {}, "A\\B\\C", {"\x01" "A", "\x01" "A\\B", "\x01" "A\\B\\C"}},
        {"outer present", {"\x01" "A"}, "A\\B\\C", {"\x01" "A", "\x01" "A\\B", "\x01" "A\\B\\C"}},
        {"leading backslash", {}, "\\B", {"\x01", "\x01" "\\B"}},
        {"trailing backslash", {}, "A\\", {"\x01" "A", "\x01" "A\\"}},
        {"letter case differs", {"\x01" "Friends"}, "friends", {"\x01" "Friends", "\x01" "friends"}},
        {"gap at 2", {"\x01" "a", "\x01" "b", "(gap)", "\x01" "d"}, "e", {"\x01" "a", "\x01" "b", "\x01" "e", "\x01" "d"}},
        {"entry past the gap is not seen", {"\x01" "a", "(gap)", "\x01" "X"}, "X", {"\x01" "a", "\x01" "X", "\x01" "X"}},
        {"flags other than 1 still match", {"\x05" "G"}, "G", {"\x05" "G"}},
        {"empty entry matches no name", {""}, "", {"", "\x01"}},
    };
    // Every row runs both ways, since the index must choose the same numbers as the plain walk,
    // its blindness past a gap included.
    for (bool indexed : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (indexed ? " (import lookups)" : " (walk)"));
            ResetHost();
            for (size_t i = 0; i < row.before.size(); ++i)
                if (row.before[i] != "(gap)")
                    host().SetText(nullptr, "CListGroups", std::to_string(i).c_str(), row.before[i]);
            // Begun only after the row's entries are stored, because those writes go straight to
            // the host and not through the import.
            if (indexed)
                BeginImportLookups();
            EXPECT_EQ(AddImportedContact(row.group, 9, "n"), AddCreated);
            if (indexed)
                EndImportLookups();
            std::vector<std::string> after;
            // Reads one number more than expected, so that a surplus entry right behind the last
            // one shows up. Missing numbers are skipped here and do not end the loop, unlike in
            // Entries.
            for (size_t i = 0; i < row.after.size() + 1; ++i) {
                auto v = host().Find(nullptr, "CListGroups", std::to_string(i).c_str());
                if (v.has_value())
                    after.push_back(v->text);
            }
            EXPECT_EQ(after, row.after);
            // The contact holds the full path without the flag byte, also where the group was
            // there before.
            EXPECT_EQ(Text(host().FirstContact(), "CList", "Group"), row.group);
        }
    }
}

// Neither the last part of a nested name, "Team", nor the beginning of a name, "Wor", counts as
// the group.
TEST_F(ImportContactsTest, GroupExistsComparesWholeNamesWithCase)
{
    host().SetText(nullptr, "CListGroups", "0", "\x01" "Work");
    host().SetText(nullptr, "CListGroups", "1", "\x01" "Work\\Team");
    EXPECT_EQ(GroupExists("Work"), 1);
    EXPECT_EQ(GroupExists("Work\\Team"), 1);
    EXPECT_EQ(GroupExists("work"), 0);
    EXPECT_EQ(GroupExists("Team"), 0);
    EXPECT_EQ(GroupExists("Wor"), 0);
}

}  // namespace
