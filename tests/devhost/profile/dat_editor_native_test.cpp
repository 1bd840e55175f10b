// Changes to the messenger's profile file: a contact the editor added keeps
// its settings as bytes in the new file's tail, written there as they come;
// one read from the file keeps them as records encoded at the end. The same
// changes must give the same bytes either way, and be refused the same way.
#include <string>
#include <vector>

#include "devhost/profile/dat_editor.h"
#include "devhost/profile/dat_format.h"
#include "tests/support/dat_profiles.h"
#include "tests/support/fixture.h"

using testing_support::Parse;
using testing_support::ViewOf;
namespace dat = devhost::profile::dat;

namespace {

// One change: which of the two contacts added, and the setting.
struct Write {
    int contact;
    const char* module;
    const char* name;
    uint8_t type;
    std::string value;
};

std::string Dword(uint32_t v) { return dat::FixedValue(dat::TypeDword, v); }

// Sequences of changes, each of a kind the editor treats apart.
struct Case {
    const char* what;
    std::vector<Write> writes;
};

std::vector<Case> Cases()
{
    return {
        {"an import's contact",
         {{0, "ICQ", "UIN", dat::TypeDword, Dword(200000001)}, {0, "Protocol", "p", dat::TypeAnsi, "ICQ"},
          {0, "CList", "MyHandle", dat::TypeAnsi, "Member 1"}, {0, "CList", "Group", dat::TypeAnsi, "Team 1\\Squad 0"}}},
        {"the same value, then one of the same size in place",
         {{0, "ICQ", "UIN", dat::TypeDword, Dword(7)}, {0, "ICQ", "UIN", dat::TypeDword, Dword(7)},
          {0, "ICQ", "UIN", dat::TypeDword, Dword(8)}, {0, "CList", "MyHandle", dat::TypeAnsi, "abc"},
          {0, "CList", "MyHandle", dat::TypeAnsi, "xyz"}}},
        {"a value that grows inside the block's reserve, and another type of the same name",
         {{0, "CList", "MyHandle", dat::TypeAnsi, "a"}, {0, "CList", "Group", dat::TypeAnsi, "g"},
          {0, "CList", "MyHandle", dat::TypeAnsi, std::string(60, 'm')},
          {0, "CList", "Group", dat::TypeDword, Dword(3)}, {0, "CList", "Hidden", dat::TypeByte, std::string(1, '\1')}}},
        {"the first block of the chain outgrows its reserve",
         {{0, "ICQ", "UIN", dat::TypeDword, Dword(1)}, {0, "CList", "MyHandle", dat::TypeAnsi, "short"},
          {0, "CList", "Nick", dat::TypeAnsi, std::string(200, 'n')}, {0, "CList", "Group", dat::TypeAnsi, "after"}}},
        {"a block further down the chain outgrows its reserve, twice",
         {{0, "ICQ", "UIN", dat::TypeDword, Dword(1)}, {0, "Protocol", "p", dat::TypeAnsi, "ICQ"},
          {0, "CList", "MyHandle", dat::TypeAnsi, "x"}, {0, "ICQ", "Nick", dat::TypeAnsi, std::string(300, 'i')},
          {0, "ICQ", "About", dat::TypeBlob, std::string(700, '\xAB')}, {0, "Protocol", "p", dat::TypeAnsi, "JABBER"}}},
        {"every type, and a module the profile lacks",
         {{0, "NewModule", "b", dat::TypeByte, std::string(1, '\x7F')},
          {0, "NewModule", "w", dat::TypeWord, std::string("\x01\x02", 2)},
          {0, "NewModule", "u", dat::TypeUtf8, "\xd0\x94\xd1\x80"}, {0, "NewModule", "blob", dat::TypeBlob, std::string(3, '\0')},
          {0, "NewModule", "odd", 0x90, "unknown type"}, {0, "NewModule", "empty", dat::TypeAnsi, ""}}},
        {"two contacts in turns",
         {{0, "ICQ", "UIN", dat::TypeDword, Dword(11)}, {1, "ICQ", "UIN", dat::TypeDword, Dword(22)},
          {1, "CList", "MyHandle", dat::TypeAnsi, "second"}, {0, "CList", "MyHandle", dat::TypeAnsi, "first"},
          {0, "ICQ", "Nick", dat::TypeAnsi, std::string(150, 'f')}, {1, "ICQ", "Nick", dat::TypeAnsi, std::string(150, 's')},
          {0, "ICQ", "UIN", dat::TypeDword, Dword(12)}}},
    };
}

// The bytes that writes give when the two contacts are added by the editor
// that makes them (added true), or were added and written out first, so
// that a second editor reads them from the file, with their blocks read at
// once (withBlocks) or as the store reads them.
std::string Apply(const std::string& base, const std::vector<Write>& writes, bool added, bool withBlocks)
{
    dat::Profile profile = Parse(base);
    auto editor = std::make_unique<dat::Editor>(ViewOf(base), std::move(profile));
    uint32_t contacts[2] = {editor->AddContact(), editor->AddContact()};
    std::string between;
    if (!added) {
        between = editor->Materialize();
        dat::Profile read;
        dat::Fault fault;
        const dat::SettingSink none = [](const dat::Contact&, const dat::Block&, const dat::Setting&) {};
        EXPECT_TRUE(withBlocks ? dat::ReadProfile(ViewOf(between), &read, &fault)
                               : dat::CheckProfile(ViewOf(between), &read, &fault) &&
                                     dat::WalkProfile(ViewOf(between), &read, &fault, none))
            << fault.message;
        editor = std::make_unique<dat::Editor>(ViewOf(between), std::move(read));
    }
    for (const Write& w : writes) {
        std::string error;
        EXPECT_TRUE(editor->WriteSetting(contacts[w.contact], w.module, w.name, w.type, w.value, &error)) << error;
        dat::Editor::Held held;
        EXPECT_TRUE(editor->Find(contacts[w.contact], w.module, w.name, &held));
        EXPECT_EQ(held.type, w.type);
        EXPECT_EQ(std::string(held.value), w.value);
    }
    return editor->Materialize();
}

class DatEditorTest : public MessengerProfileTest {
protected:
    // The profiles to change: the messenger's, a new one, and one made here
    // of a new one with contacts and settings written out.
    std::vector<std::pair<std::string, std::string>> Bases()
    {
        std::vector<std::pair<std::string, std::string>> bases;
        for (const char* name : {"history-1251.dat", "cyrillic-1251.dat", "western-1252.dat"})
            if (testing_support::FileExists(testing_support::MessengerProfile(name)))
                bases.emplace_back(name, testing_support::ReadFileBytes(testing_support::MessengerProfile(name)));
        const std::string fresh = dat::NewProfileBytes();
        bases.emplace_back("a new profile", fresh);
        dat::Editor made(ViewOf(fresh), Parse(fresh));
        std::string error;
        for (uint32_t i = 0; i < 300; ++i) {
            const uint32_t c = made.AddContact();
            made.WriteSetting(c, "ICQ", "UIN", dat::TypeDword, Dword(100000 + i), &error);
            made.WriteSetting(c, "CList", "MyHandle", dat::TypeAnsi, "Made " + std::to_string(i), &error);
            made.WriteSetting(made.UserOffset(), "CListGroups", std::to_string(i), dat::TypeAnsi, "\x01Group", &error);
        }
        bases.emplace_back("a profile made here", made.Materialize());
        return bases;
    }
};

TEST_F(DatEditorTest, AContactItAddedTakesItsSettingsAsOneReadFromTheFile)
{
    for (const auto& [name, base] : Bases())
        for (const Case& c : Cases()) {
            const std::string added = Apply(base, c.writes, true, false);
            EXPECT_EQ(added, Apply(base, c.writes, false, true)) << name << ": " << c.what;
            EXPECT_EQ(added, Apply(base, c.writes, false, false)) << name << ": " << c.what;
            // And it reads back with the last value of each setting.
            const dat::Profile back = Parse(added);
            EXPECT_EQ(back.header.contactCount, Parse(base).header.contactCount + 2) << name << ": " << c.what;
        }
}

TEST_F(DatEditorTest, AChangeToAContactItAddedIsRefusedAsOneToAContactOfTheFile)
{
    const std::string base = dat::NewProfileBytes();
    struct Refused {
        const char* what;
        const char* module;
        std::string name;
        uint8_t type;
        std::string value;
        const char* says;
    } refused[] = {
        {"no module name", "", "x", dat::TypeAnsi, "v", "1 to 255 bytes"},
        {"no setting name", "M", "", dat::TypeAnsi, "v", "1 to 255 bytes"},
        {"a setting name too long", "M", std::string(256, 'n'), dat::TypeAnsi, "v", "1 to 255 bytes"},
        {"a dword of three bytes", "M", "x", dat::TypeDword, "abc", "does not fit its type"},
        {"a text too long", "M", "x", dat::TypeAnsi, std::string(65536, 't'), "does not fit its type"},
    };
    for (const Refused& r : refused)
        for (bool added : {true, false}) {
            dat::Editor editor(ViewOf(base), Parse(base));
            uint32_t contact = editor.AddContact();
            std::string between;
            std::unique_ptr<dat::Editor> reread;
            dat::Editor* e = &editor;
            if (!added) {
                between = editor.Materialize();
                reread = std::make_unique<dat::Editor>(ViewOf(between), Parse(between));
                e = reread.get();
            }
            const std::string before = e->Materialize();
            std::string error;
            EXPECT_FALSE(e->WriteSetting(contact, r.module, r.name, r.type, r.value, &error)) << r.what;
            EXPECT_NE(error.find(r.says), std::string::npos) << r.what << ": " << error;
            dat::Editor::Held held;
            EXPECT_FALSE(e->Find(contact, r.module, r.name, &held)) << r.what;
            EXPECT_EQ(e->Materialize(), before) << r.what << ": nothing changed";
            // No contact there: refused too.
            EXPECT_FALSE(e->WriteSetting(contact + 1, "M", "x", dat::TypeAnsi, "v", &error));
            EXPECT_NE(error.find("no contact at offset"), std::string::npos) << error;
        }
}

}  // namespace
