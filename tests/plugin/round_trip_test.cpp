// Random databases exported as CLB and imported into an empty host give back
// the same ICQ contacts in the same groups; exported as CDB, the same ICQ and
// Jabber contacts, in the same groups. The seed is fixed; set
// QUORBEL_ROUND_TRIP_SEED (and QUORBEL_ROUND_TRIP_ROUNDS) for other and longer runs.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "export/export.h"
#include "host/names.h"
#include "import/import.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"

namespace {

constexpr unsigned DefaultSeed = 20261222;
constexpr int DefaultRounds = 40;

unsigned long EnvNumber(const char* name, unsigned long fallback)
{
    const char* text = getenv(name);
    return text != nullptr && *text != '\0' ? strtoul(text, nullptr, 10) : fallback;
}

// What one contact is expected to come back as: its group ("" for none) and nickname ("" for none).
using Shape = std::pair<std::string, std::string>;

class RoundTripTest : public HostTest {
public:
    std::mt19937 random;

    int Below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    // Any byte the database can hold in a text: every one but NUL, the
    // field separator, CR and LF often among them; now and then the bytes of
    // a byte-order mark first.
    std::string Text(int maxLength)
    {
        static const std::string pieces = "abcXYZ09 ;;\r\n\\";
        std::string text = Below(16) == 0 ? "\xef\xbb\xbf" : "";
        for (int n = 1 + Below(maxLength); n > 0; --n)
            text += Below(2) == 0 ? static_cast<char>(1 + Below(255)) : pieces[Below(static_cast<int>(pieces.size()))];
        return text;
    }

    std::string GroupName()
    {
        std::string name = Text(8);
        for (int levels = Below(3); levels > 0; --levels)
            name += "\\" + Text(8);
        return name;
    }

    // A group name that does not begin with the bytes of a byte-order mark:
    // the CDB export writes no mark before its first line, as the CLB export
    // does, so the import, which passes over one, would take those bytes.
    std::string CdbGroupName()
    {
        std::string name = GroupName();
        return name.compare(0, 3, "\xef\xbb\xbf") == 0 ? name.substr(3) : name;
    }

    DWORD Uin()
    {
        static const DWORD edges[] = {1u, 9u, 2147483647u, 2147483648u, 4294967295u};
        return Below(5) == 0 ? edges[Below(5)] : static_cast<DWORD>(1 + random() % 4294967295u);
    }
};

// A field as the CLB format carries it: ";" as ":", CR and LF as spaces.
std::string Carried(std::string text)
{
    for (char& c : text)
        if (c == ';')
            c = ':';
        else if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

TEST_F(RoundTripTest, ClbExportImportsBackAsTheSameContactsInTheSameGroups)
{
    const unsigned seed = static_cast<unsigned>(EnvNumber("QUORBEL_ROUND_TRIP_SEED", DefaultSeed));
    const int rounds = static_cast<int>(EnvNumber("QUORBEL_ROUND_TRIP_ROUNDS", DefaultRounds));
    random.seed(seed);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        StartAgain();
        host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
        const bool withHidden = Below(2) == 0;
        host().SetByte(nullptr, ModuleName, IncHiddenContactsSetting, withHidden ? 1 : 0);
        host().SetByte(nullptr, ModuleName, IcqStyleBrSetting, static_cast<BYTE>(Below(2)));

        std::vector<std::string> groups;
        for (int n = Below(8); n > 0; --n) {
            groups.push_back(GroupName());
            host().AddGroup(groups.back());
        }
        std::vector<DWORD> uins;
        std::map<DWORD, std::set<Shape>> expected;    // the shapes any of a UIN's contacts may come back as
        for (int n = Below(40); n > 0; --n) {
            HANDLE c = host().AddContact();
            if (Below(8) == 0) {                      // JABBER: no UIN, not in a CLB file
                host().SetText(c, "JABBER", "jid", Text(10) + "@x.org");
                continue;
            }
            DWORD uin = !uins.empty() && Below(6) == 0 ? uins[Below(static_cast<int>(uins.size()))] : Uin();
            uins.push_back(uin);
            host().SetDword(c, "ICQ", "UIN", uin);
            std::string group;
            switch (Below(6)) {
            case 0: break;                                           // no group setting
            case 1: group = "General"; break;
            case 2: group = GroupName(); break;                      // names no group of the list
            default:
                if (!groups.empty())
                    group = groups[Below(static_cast<int>(groups.size()))];
            }
            if (!group.empty() || Below(2) == 0)
                host().SetText(c, "CList", "Group", group);
            std::string nick = Below(10) == 0 ? "" : Text(20);
            if (!nick.empty())
                host().SetText(c, "CList", "MyHandle", nick);
            bool hidden = Below(6) == 0;
            if (hidden)
                host().SetByte(c, "CList", "Hidden", 1);
            if (hidden && !withHidden)
                continue;
            group = Carried(group);
            nick = Carried(nick);
            expected[uin].insert({group == "General" ? "" : group, nick == "Unknown" ? "" : nick});
        }

        // A new file each round: an export that saves nothing keeps the earlier one.
        std::string clb = TempPath("round.clb");
        std::remove(clb.c_str());
        host().SetText(nullptr, ModuleName, ExportPathSetting, clb);
        ExportContacts(1);
        ASSERT_TRUE(Boxes().empty());

        ResetHost();
        host().SetText(nullptr, ModuleName, ClbPathSetting, clb);
        ImportContacts(1);
        std::map<DWORD, Shape> back;
        for (HANDLE c : host().Contacts()) {
            auto uin = host().Find(c, "ICQ", "UIN");
            auto group = host().Find(c, "CList", "Group");
            auto nick = host().Find(c, "CList", "MyHandle");
            ASSERT_TRUE(uin.has_value());
            EXPECT_EQ(back.count(uin->number), 0u) << "imported twice: " << uin->number;
            back[uin->number] = {group ? group->text : "", nick ? nick->text : ""};
        }
        ASSERT_EQ(back.size(), expected.size());
        for (const auto& [uin, shape] : back) {
            SCOPED_TRACE(uin);
            ASSERT_EQ(expected.count(uin), 1u);
            EXPECT_EQ(expected[uin].count(shape), 1u) << "group \"" << shape.first << "\", nickname \"" << shape.second << "\"";
        }
        std::vector<std::string> made = host().Groups();
        std::set<std::string> list(made.begin(), made.end());
        for (const auto& [uin, shape] : back) {
            if (!shape.first.empty()) {
                EXPECT_EQ(list.count(shape.first), 1u) << "no group " << shape.first;
            }
        }
    }
}

// A JID as an address holds it: letters, digits, dots and dashes, and any
// byte above 127.
std::string Jid(RoundTripTest& t)
{
    static const std::string pieces = "abcXYZ09.-";
    std::string jid;
    for (int n = 1 + t.Below(10); n > 0; --n)
        jid += t.Below(4) == 0 ? static_cast<char>(128 + t.Below(128)) : pieces[t.Below(static_cast<int>(pieces.size()))];
    return jid + "@x.org";
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// What a contact of a CDB list comes back as: its group, nickname and, for
// an ICQ contact, whether its apparent mode was the flagged one.
struct CdbShape {
    std::string group, nick;
    bool flagged;
    bool operator<(const CdbShape& o) const
    {
        return std::tie(group, nick, flagged) < std::tie(o.group, o.nick, o.flagged);
    }
};

std::string Listed(const std::set<CdbShape>& shapes)
{
    std::string out;
    for (const CdbShape& s : shapes)
        out += "{group \"" + s.group + "\", nickname \"" + s.nick + "\", flag " + (s.flagged ? "1" : "0") + "} ";
    return out;
}

TEST_F(RoundTripTest, CdbExportImportsBackAsTheSameIcqAndJabberContacts)
{
    const unsigned seed = static_cast<unsigned>(EnvNumber("QUORBEL_ROUND_TRIP_SEED", DefaultSeed));
    const int rounds = static_cast<int>(EnvNumber("QUORBEL_ROUND_TRIP_ROUNDS", DefaultRounds));
    random.seed(seed + 1);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        StartAgain();
        host().SetByte(nullptr, ModuleName, IcqStyleBrSetting, static_cast<BYTE>(Below(2)));
        std::vector<std::string> groups;
        for (int n = Below(8); n > 0; --n) {
            groups.push_back(CdbGroupName());
            host().AddGroup(groups.back());
        }
        // The contacts a key (the UIN's text, or "j:" and the JID in small
        // letters) may come back as: the first of them in the export's order.
        std::map<std::string, std::set<CdbShape>> expected;
        std::vector<DWORD> uins;
        std::vector<std::string> jids;
        for (int n = Below(40); n > 0; --n) {
            HANDLE c = host().AddContact();
            std::string key;
            bool flagged = false;
            if (Below(3) == 0) {
                std::string jid = !jids.empty() && Below(6) == 0 ? jids[Below(static_cast<int>(jids.size()))] : Jid(*this);
                if (Below(4) == 0)
                    for (char& ch : jid)
                        if (ch >= 'a' && ch <= 'z')
                            ch = static_cast<char>(ch - 'a' + 'A');
                jids.push_back(jid);
                host().SetText(c, "Protocol", "p", "JABBER");
                host().SetText(c, "JABBER", "jid", jid);
                key = "j:" + LowerAscii(jid);
            } else {
                DWORD uin = !uins.empty() && Below(6) == 0 ? uins[Below(static_cast<int>(uins.size()))] : Uin();
                uins.push_back(uin);
                host().SetDword(c, "ICQ", "UIN", uin);
                flagged = Below(3) == 0;
                host().SetWord(c, "ICQ", "ApparentMode", flagged ? 40072 : static_cast<WORD>(Below(3)));
                key = std::to_string(uin);
            }
            std::string group;
            switch (Below(5)) {
            case 0: break;
            case 1: group = "General"; break;
            case 2: group = CdbGroupName(); break;
            default:
                if (!groups.empty())
                    group = groups[Below(static_cast<int>(groups.size()))];
            }
            if (!group.empty() || Below(2) == 0)
                host().SetText(c, "CList", "Group", group);
            std::string nick = Below(10) == 0 ? "" : Text(20);
            if (!nick.empty())
                host().SetText(c, "CList", "MyHandle", nick);
            group = Carried(group);
            nick = Carried(nick);
            expected[key].insert({group == "General" ? "" : group, nick == "Unknown" ? "" : nick, flagged});
        }

        std::string cdb = TempPath("round.cdb");
        std::remove(cdb.c_str());
        host().SetText(nullptr, ModuleName, ExportPathSetting, cdb);
        ExportContacts(1);
        ASSERT_TRUE(Boxes().empty());

        ResetHost();
        host().SetText(nullptr, ModuleName, ClbPathSetting, cdb);
        ImportContacts(1);
        std::map<std::string, CdbShape> back;
        for (HANDLE c : host().Contacts()) {
            auto uin = host().Find(c, "ICQ", "UIN");
            auto jid = host().Find(c, "JABBER", "jid");
            auto mode = host().Find(c, "ICQ", "ApparentMode");
            auto group = host().Find(c, "CList", "Group");
            auto nick = host().Find(c, "CList", "MyHandle");
            ASSERT_NE(uin.has_value(), jid.has_value());
            std::string key = uin ? std::to_string(uin->number) : "j:" + LowerAscii(jid->text);
            EXPECT_EQ(back.count(key), 0u) << "imported twice: " << key;
            back[key] = {group ? group->text : "", nick ? nick->text : "", mode && mode->number == 40072};
        }
        ASSERT_EQ(back.size(), expected.size());
        for (const auto& [key, shape] : back) {
            SCOPED_TRACE(key);
            ASSERT_EQ(expected.count(key), 1u);
            EXPECT_EQ(expected[key].count(shape), 1u)
                << "group \"" << shape.group << "\", nickname \"" << shape.nick << "\", flag " << shape.flagged
                << "; expected " << Listed(expected[key]);
        }
    }
}

// Any file imported, exported as CLB, imported into an empty host and
// exported again gives the same lines; since the host gives the newest
// contact first, each round turns a group's contacts round, and every
// second round gives the same bytes.
// Rows found by the fuzz target of the same check, and by others.
constexpr char NulGroup[] = "Friends;1;a;\r\n\0\0gds;2;b;\r\nFriends\\x;3;c;\r\n";

TEST_F(RoundTripTest, FilesThatWentWrongOnceRoundTrip)
{
    struct {
        const char* name;
        std::string clb;
        std::string first;    // the first export
    } rows[] = {
        // The NUL ends the group text there: the group with the empty name is
        // written as "General", with the contacts that have no group.
        {"a group field that starts with a NUL", std::string(NulGroup, sizeof NulGroup - 1),
         "Friends;1;a;\r\nFriends\\x;3;c;\r\nGeneral;2;b;\r\n"},
        {"a last line with an empty nickname and no line end", "Friends;1;a;\r\nb;2;;",
         "Friends;1;a;\r\nb;2;;\r\n"},
        // The newest contact of a group comes first.
        {"a byte-order mark", "\xef\xbb\xbf" "Friends;1;a;\r\nFriends;2;b;", "Friends;2;b;\r\nFriends;1;a;\r\n"},
        {"a first group that begins with the bytes of a byte-order mark", "x\n\xef\xbb\xbfg;2;b;\r\n",
         "\xef\xbb\xbf\xef\xbb\xbfg;2;b;\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> exports;
        std::string from = WriteTemp("start.clb", row.clb);
        for (int round = 0; round < 4; ++round) {
            StartAgain();
            host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
            host().SetText(nullptr, ModuleName, ClbPathSetting, from);
            ImportContacts(1);
            from = TempPath("round" + std::to_string(round) + ".clb");
            host().SetText(nullptr, ModuleName, ExportPathSetting, from);
            ExportContacts(1);
            exports.push_back(testing_support::ReadFileBytes(from));
        }
        auto lines = [](const std::string& bytes) {
            std::multiset<std::string> all;
            for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
                end = bytes.find('\n', start);
                all.insert(bytes.substr(start, end - start));
            }
            return all;
        };
        EXPECT_EQ(exports[0], row.first);
        EXPECT_EQ(lines(exports[1]), lines(exports[0]));
        EXPECT_EQ(exports[2], exports[0]);
        EXPECT_EQ(exports[3], exports[1]);
    }
}

}  // namespace
