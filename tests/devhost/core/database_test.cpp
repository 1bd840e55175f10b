// The stand-in's compact database: settings found by their names whatever
// texts hold them, values of every type replacing each other, many settings
// on one owner, contacts whose ids do not count up, services found by their
// names, and settings read and loaded under names resolved once, a
// contact's all at once; names the program cannot change found again without
// their letters, every other name compared.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "devhost/core/fixed_texts.h"
#include "host/names.h"
#include "tests/support/fixture.h"

namespace {

using DatabaseTest = HostTest;

// What a value reads as, for comparing: "type:number" or "type:[text]", "-" when missing.
std::string Shown(const std::optional<devhost::Value>& v)
{
    if (!v)
        return "-";
    return std::to_string(v->type) + ":" + (v->type == DbvtText ? "[" + v->text + "]" : std::to_string(v->number));
}

TEST_F(DatabaseTest, ASettingIsFoundByItsNamesNotByTheTextsThatHoldThem)
{
    HANDLE c = host().AddContact();
    char module[16] = "Alpha", setting[16] = "x";
    host().SetByte(c, module, setting, 1);
    EXPECT_EQ(Shown(host().Find(c, module, setting)), "1:1");
    // The same buffers, other names.
    strcpy(module, "Beta");
    EXPECT_EQ(Shown(host().Find(c, module, setting)), "-");
    host().SetByte(c, module, setting, 2);
    strcpy(setting, "y");
    EXPECT_EQ(Shown(host().Find(c, module, setting)), "-");
    strcpy(module, "Alpha");
    strcpy(setting, "x");
    EXPECT_EQ(Shown(host().Find(c, module, setting)), "1:1");
    EXPECT_EQ(Shown(host().Find(c, "Beta", "x")), "1:2");

    // As the plug-in asks: through the service, with its own buffers.
    DBVARIANT value = {};
    DBCONTACTGETSETTING request = {module, setting, &value};
    EXPECT_EQ(host().Call(SvcGetSetting, reinterpret_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&request)), 0);
    EXPECT_EQ(value.byteValue, 1);
    strcpy(module, "Gamma");
    EXPECT_EQ(host().Call(SvcGetSetting, reinterpret_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&request)), 1);

    char service[32] = "DB/Contact/GetCount";
    EXPECT_EQ(host().Call(service, 0, 0), 1);
    strcpy(service, "DB/Contact/GetCounts");
    EXPECT_EQ(host().Call(service, 0, 0), devhost::ServiceNotFound);
}

TEST_F(DatabaseTest, ValuesOfEveryTypeReplaceEachOther)
{
    HANDLE c = host().AddContact();
    host().SetText(c, "M", "other", "kept");
    const std::string longText(5000, 'L');
    // Plain fields only: a table of std::string members draws a false
    // -Wmaybe-uninitialized from mingw-w64's g++ 12 at -O2.
    struct {
        const char* name;
        BYTE type;
        DWORD number;
        const char* text;       // of a text, with its length (a NUL may be inside)
        size_t length;
        const char* shown;      // of a number; a text is shown as 255:[text]
    } steps[] = {
        {"a short text", DbvtText, 0, "abc", 3, nullptr},
        {"a longer one", DbvtText, 0, "abcdefghijklmnopqrstuvwxyz", 26, nullptr},
        {"a shorter one", DbvtText, 0, "z", 1, nullptr},
        {"an empty one", DbvtText, 0, "", 0, nullptr},
        {"a byte", DbvtByte, 200, nullptr, 0, "1:200"},
        {"a word", DbvtWord, 65535, nullptr, 0, "2:65535"},
        {"a double word", DbvtDword, 4294967295u, nullptr, 0, "4:4294967295"},
        {"a text far longer than the block", DbvtText, 0, longText.c_str(), longText.size(), nullptr},
        {"a text with a NUL inside", DbvtText, 0, "a\0b", 3, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string text = step.text == nullptr ? std::string() : std::string(step.text, step.length);
        host().Set(c, "M", "s", devhost::Value{step.type, step.number, text});
        EXPECT_EQ(Shown(host().Find(c, "M", "s")), step.shown != nullptr ? step.shown : "255:[" + text + "]");
        EXPECT_EQ(Shown(host().Find(c, "M", "other")), "255:[kept]");
    }
}

TEST_F(DatabaseTest, ManySettingsOnOneOwnerAreEachFoundAndWalked)
{
    constexpr int Count = 3000;
    for (int i = Count - 1; i >= 0; --i)
        host().SetText(nullptr, "CListGroups", std::to_string(i).c_str(), std::string(static_cast<size_t>(i % 40), 'g'));
    host().SetByte(nullptr, ModuleName, "ExportMenu", 0);
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(Shown(host().Find(nullptr, "CListGroups", std::to_string(i).c_str())),
                  "255:[" + std::string(static_cast<size_t>(i % 40), 'g') + "]")
            << i;
    int walked = 0;
    host().ForEachSetting(nullptr, [&](const devhost::SettingView& v) {
        walked += strcmp(v.module, "CListGroups") == 0 && v.text.size() == std::stoul(v.setting) % 40;
    });
    EXPECT_EQ(walked, Count);
    EXPECT_EQ(SettingsInModule(nullptr, ModuleName), 1);
}

TEST_F(DatabaseTest, ContactsWithIdsThatDoNotCountUpAreFoundAndWalkedInTheirOrder)
{
    const DWORD ids[] = {1000, 5, 70000, 64, 3};
    for (DWORD id : ids)
        host().SetDword(host().AddContactWithId(id), "ICQ", "UIN", id + 1);
    // The newest first, as the messenger walks its chain.
    std::vector<DWORD> walked;
    for (HANDLE c = reinterpret_cast<HANDLE>(host().Call(SvcFindFirst, 0, 0)); c != nullptr;
         c = reinterpret_cast<HANDLE>(host().Call(SvcFindNext, reinterpret_cast<WPARAM>(c), 0)))
        walked.push_back(devhost::Host::IdOf(c));
    EXPECT_EQ(walked, std::vector<DWORD>(std::rbegin(ids), std::rend(ids)));
    for (DWORD id : ids)
        EXPECT_EQ(Uin(devhost::Host::HandleOf(id)), id + 1) << id;
    EXPECT_EQ(Shown(host().Find(devhost::Host::HandleOf(6), "ICQ", "UIN")), "-");
    EXPECT_EQ(host().Call(SvcFindNext, reinterpret_cast<WPARAM>(devhost::Host::HandleOf(6)), 0), 0);
    EXPECT_EQ(devhost::Host::IdOf(host().AddContact()), 70001u);
}

}  // namespace

namespace {

// Counts what a store would be told.
struct CountingStore : devhost::Persistence {
    int told = 0;
    void ContactAdded(DWORD) override { ++told; }
    void SettingWritten(DWORD, const char*, const char*, const devhost::Value&) override { ++told; }
    void SafetyMode(int) override { ++told; }
};

TEST_F(DatabaseTest, SettingsByResolvedNamesAreTheSettingsOfThoseNames)
{
    HANDLE c = host().AddContact();
    const uint32_t absent = host().SettingKey("ICQ", "UIN");   // resolved before any contact has it
    CountingStore store;
    host().SetPersistence(&store);
    const uint32_t uin = host().NameKey("ICQ", "UIN"), nick = host().NameKey("CList", "MyHandle");
    EXPECT_EQ(absent, devhost::NameTable::None);
    EXPECT_EQ(host().NameKey("ICQ", "UIN"), uin);
    EXPECT_EQ(host().SettingKey("CList", "MyHandle"), nick);
    char text[] = "Bob";
    EXPECT_TRUE(host().SetLoaded(c, uin, DbvtDword, 123456, nullptr, 0));
    EXPECT_TRUE(host().SetLoaded(c, nick, DbvtText, 0, text, 3));
    text[0] = 'X';   // the host keeps its own copy
    EXPECT_FALSE(host().SetLoaded(devhost::Host::HandleOf(99), uin, DbvtDword, 1, nullptr, 0));
    EXPECT_EQ(store.told, 0);
    host().SetPersistence(nullptr);

    // Other names made afterwards leave the keys as they were.
    host().SetText(c, "Other", "name", "x");
    EXPECT_EQ(Shown(host().Find(c, "ICQ", "UIN")), "4:123456");
    EXPECT_EQ(Shown(host().FindKey(c, uin)), "4:123456");
    EXPECT_EQ(Shown(host().FindKey(c, nick)), "255:[Bob]");
    EXPECT_EQ(Shown(host().FindKey(c, devhost::NameTable::None)), "-");
    EXPECT_EQ(Shown(host().FindKey(devhost::Host::HandleOf(99), uin)), "-");

    // A UTF-8 text reads through a key as through its names: in the code page.
    host().SetCodePage(1251);
    const std::string utf8 = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";   // Иван
    ASSERT_TRUE(host().SetLoaded(c, nick, DbvtUtf8, 0, utf8.data(), utf8.size()));
    EXPECT_EQ(Shown(host().FindKey(c, nick)), "255:[\xC8\xE2\xE0\xED]");
    EXPECT_EQ(Shown(host().FindKey(c, nick)), Shown(host().Find(c, "CList", "MyHandle")));
}

}  // namespace

namespace {

// Every setting of an owner as "module/setting=shown", in the walk's order.
std::string Walked(HANDLE owner)
{
    std::string all;
    devhost::Host::Get().ForEachSetting(owner, [&](const devhost::SettingView& v) {
        all += std::string(v.module) + "/" + v.setting + "=" + std::to_string(v.type) + ":" +
               (devhost::IsTextType(v.type) ? "[" + std::string(v.text) + "]" : std::to_string(v.number)) + " ";
    });
    return all;
}

TEST_F(DatabaseTest, AContactsSettingsLoadedAtOnceAreTheSettingsLoadedOneByOne)
{
    const uint32_t keys[] = {host().NameKey("Protocol", "p"), host().NameKey("ICQ", "UIN"),
                             host().NameKey("CList", "MyHandle"), host().NameKey("CList", "Group"),
                             host().NameKey("CList", "Hidden"), host().NameKey("M", "empty")};
    const std::string withNul("a\0b", 3);
    const devhost::LoadedSetting row[] = {
        {keys[0], DbvtText, 0, "ICQ", 3},         {keys[1], DbvtDword, 4294967295u, nullptr, 0},
        {keys[2], DbvtUtf8, 0, withNul.data(), 3}, {keys[3], DbvtText, 0, "Friends\\Work", 12},
        {keys[4], DbvtByte, 1, nullptr, 0},       {keys[5], DbvtText, 0, "", 0},
    };
    // The rows as a store gives them: all of them, texts alone, numbers
    // alone, none, and out of the keys' order (stored one by one then).
    const std::vector<std::vector<size_t>> rows = {{0, 1, 2, 3, 4, 5}, {0, 2, 3}, {1, 4}, {}, {3, 1, 0}, {1, 1}};
    for (const std::vector<size_t>& pick : rows) {
        std::vector<devhost::LoadedSetting> settings;
        for (size_t i : pick)
            settings.push_back(row[i]);
        HANDLE atOnce = host().AddContact(), oneByOne = host().AddContact();
        ASSERT_TRUE(host().SetLoadedAll(atOnce, settings.data(), settings.size()));
        for (const devhost::LoadedSetting& s : settings)
            ASSERT_TRUE(host().SetLoaded(oneByOne, s.key, s.type, s.number, s.text, s.length));
        SCOPED_TRACE(Walked(oneByOne));
        EXPECT_EQ(Walked(atOnce), Walked(oneByOne));

        // A list made to its size takes what comes after: a new setting, a
        // longer text, a shorter one, a number over a text, a text where
        // there was none.
        for (HANDLE c : {atOnce, oneByOne}) {
            host().SetText(c, "Later", "note", std::string(100, 'n'));
            host().SetText(c, "CList", "Group", "A group name longer than any before it");
            host().SetText(c, "Protocol", "p", "J");
            host().SetByte(c, "CList", "MyHandle", 7);
            host().SetText(c, "ICQ", "UIN", "text");
        }
        EXPECT_EQ(Walked(atOnce), Walked(oneByOne));
        EXPECT_EQ(Shown(host().Find(atOnce, "CList", "Group")), "255:[A group name longer than any before it]");
    }
    EXPECT_FALSE(host().SetLoadedAll(devhost::Host::HandleOf(999), row, 1));
    // Loaded onto a contact that has settings, each is stored over them.
    HANDLE c = host().AddContact();
    host().SetText(c, "CList", "Group", "Old");
    ASSERT_TRUE(host().SetLoadedAll(c, row, 4));
    EXPECT_EQ(Shown(host().Find(c, "CList", "Group")), "255:[Friends\\Work]");
    EXPECT_EQ(Shown(host().Find(c, "Protocol", "p")), "255:[ICQ]");
    // Many contacts fill more than one block of the pool, and a reset gives
    // their memory back (the sanitizer's build sees a leak or a double free).
    for (int i = 0; i < 20000; ++i) {
        const std::string nick = "Member " + std::to_string(i);
        const devhost::LoadedSetting one[] = {{keys[1], DbvtDword, static_cast<DWORD>(i), nullptr, 0},
                                              {keys[2], DbvtText, 0, nick.data(), nick.size()}};
        ASSERT_TRUE(host().SetLoadedAll(host().AddContact(), one, 2));
    }
    EXPECT_EQ(Shown(host().Find(devhost::Host::HandleOf(static_cast<DWORD>(host().ContactCount())), "CList", "MyHandle")),
              "255:[Member 19999]");
    ResetHost();
    EXPECT_EQ(host().ContactCount(), 0);
}

}  // namespace

namespace {

// Writable, though not on the stack: the program's data, which a caller may
// change between two calls.
char StaticModule[16] = "Alpha";
char StaticSetting[16] = "x";
char StaticService[32] = "DB/Contact/GetCount";

TEST_F(DatabaseTest, OnlyTextsOfTheProgramsReadOnlyImageAreTakenAsFixed)
{
    static const char literal[] = "CList";
    char onStack[] = "CList";
    std::string onHeap = "CList";
#ifdef _WIN32
    // A DLL's texts may go with the DLL: none is taken as fixed.
    EXPECT_FALSE(devhost::InFixedImage(literal, sizeof literal));
#else
    EXPECT_TRUE(devhost::InFixedImage(literal, sizeof literal));
    EXPECT_TRUE(devhost::InFixedImage(SvcGetSetting, strlen(SvcGetSetting) + 1));
#endif
    EXPECT_FALSE(devhost::InFixedImage(onStack, sizeof onStack));
    EXPECT_FALSE(devhost::InFixedImage(onHeap.c_str(), onHeap.size() + 1));
    EXPECT_FALSE(devhost::InFixedImage(StaticModule, sizeof StaticModule));
    EXPECT_FALSE(devhost::InFixedImage(nullptr, 1));
    // A length that runs past the end of every part.
    EXPECT_FALSE(devhost::InFixedImage(literal, SIZE_MAX / 2));
}

TEST_F(DatabaseTest, NamesInTheProgramsWritableDataAreComparedAtEveryCall)
{
    HANDLE c = host().AddContact();
    host().SetByte(c, "Alpha", "x", 1);
    host().SetByte(c, "Beta", "x", 2);
    DBVARIANT value = {};
    DBCONTACTGETSETTING request = {StaticModule, StaticSetting, &value};
    auto read = [&] {
        value = {};
        int missing = static_cast<int>(
            host().Call(SvcGetSetting, reinterpret_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&request)));
        return missing != 0 ? std::string("-") : std::to_string(value.byteValue);
    };
    // Found, then the same buffers naming another setting, one not there,
    // and the first again; a name not there read twice, then written.
    EXPECT_EQ(read(), "1");
    EXPECT_EQ(read(), "1");
    strcpy(StaticModule, "Beta");
    EXPECT_EQ(read(), "2");
    strcpy(StaticSetting, "y");
    EXPECT_EQ(read(), "-");
    EXPECT_EQ(read(), "-");
    host().SetByte(c, "Beta", "y", 3);
    EXPECT_EQ(read(), "3");
    strcpy(StaticModule, "Gamma");
    EXPECT_EQ(read(), "-");
    strcpy(StaticModule, "Alpha");
    strcpy(StaticSetting, "x");
    EXPECT_EQ(read(), "1");

    EXPECT_EQ(host().Call(StaticService, 0, 0), 1);
    strcpy(StaticService, "DB/Contact/GetCounts");
    EXPECT_EQ(host().Call(StaticService, 0, 0), devhost::ServiceNotFound);
    strcpy(StaticService, "DB/Contact/GetCount");
    EXPECT_EQ(host().Call(StaticService, 0, 0), 1);
    strcpy(StaticService, "DB/Contact/FindFirst");
    EXPECT_EQ(host().Call(StaticService, 0, 0), reinterpret_cast<INT_PTR>(c));
}

TEST_F(DatabaseTest, NamesOfTheProgramsReadOnlyImageAreFoundAgainWithoutTheirLetters)
{
    // The plug-in's own way: the same literal texts call after call, the
    // settings they name coming and going between the calls.
    HANDLE c = host().AddContact();
    DBVARIANT value = {};
    DBCONTACTGETSETTING request = {"CList", "Group", &value};
    auto read = [&] {
        value = {};
        if (host().Call(SvcGetSetting, reinterpret_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&request)) != 0)
            return std::string("-");
        std::string text = value.type == DbvtText ? value.text : "?";
        host().Call(SvcFreeVariant, 0, reinterpret_cast<LPARAM>(&value));
        return text;
    };
    EXPECT_EQ(read(), "-");
    EXPECT_EQ(read(), "-");
    host().SetText(c, "CList", "Group", "Friends");
    EXPECT_EQ(read(), "Friends");
    host().SetText(c, "CList", "Group", "Work");
    EXPECT_EQ(read(), "Work");
    request.setting = "MyHandle";
    EXPECT_EQ(read(), "-");
    request.setting = "Group";
    EXPECT_EQ(read(), "Work");
    EXPECT_EQ(host().OutstandingTexts(), 0);
}

}  // namespace

namespace {

TEST_F(DatabaseTest, TextsHandedOutInTurnEachHoldTheirOwnBytesUntilFreed)
{
    HANDLE c = host().AddContact();
    // Around the size of the buffers the host keeps for short texts.
    const std::string texts[] = {"", "a", std::string(62, 'b'), std::string(63, 'c'), std::string(64, 'd'),
                                 std::string(300, 'e')};
    for (size_t i = 0; i < std::size(texts); ++i)
        host().SetText(c, "M", std::to_string(i).c_str(), texts[i]);
    auto handOut = [&](size_t i, DBVARIANT* value) {
        const std::string name = std::to_string(i);
        DBCONTACTGETSETTING request = {"M", name.c_str(), value};
        *value = {};
        return host().Call(SvcGetSetting, reinterpret_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&request));
    };
    auto free = [&](DBVARIANT* value) { host().Call(SvcFreeVariant, 0, reinterpret_cast<LPARAM>(value)); };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        DBVARIANT values[std::size(texts)];
        for (size_t i = 0; i < std::size(texts); ++i)
            ASSERT_EQ(handOut(i, &values[i]), 0);
        EXPECT_EQ(host().OutstandingTexts(), static_cast<int>(std::size(texts)));
        // All out at once, each its own: none shares another's bytes.
        for (size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(std::string(values[i].text), texts[i]) << i;
        // Freed in another order each round.
        const size_t orders[3][std::size(texts)] = {{5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}, {2, 5, 0, 3, 1, 4}};
        for (size_t i : orders[round])
            free(&values[i]);
        EXPECT_EQ(host().OutstandingTexts(), 0);
    }
    // One freed twice, and one the host never gave, are told apart.
    DBVARIANT value;
    ASSERT_EQ(handOut(1, &value), 0);
    DBVARIANT copy = value;
    free(&value);
    free(&copy);
    char own[] = "mine";
    DBVARIANT foreign = {};
    foreign.type = DbvtText;
    foreign.text = own;
    free(&foreign);
    EXPECT_EQ(host().BadFrees(), 2);
    EXPECT_EQ(host().OutstandingTexts(), 0);
    // One still out when the host is reset goes with it (the sanitizer's build sees a leak otherwise).
    ASSERT_EQ(handOut(2, &value), 0);
    ResetHost();
    EXPECT_EQ(host().OutstandingTexts(), 0);
}

}  // namespace
