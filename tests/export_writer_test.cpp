// The line writer: every kind of contact as its CLB and CDB line, byte for byte.
#include "export/writer.h"

#include <cstring>
#include <optional>

#include "host/names.h"
#include "tests/support/fixture.h"

using testing_support::ReadFileBytes;

namespace {

// Describes contacts as rows of settings with the result and bytes expected, and checks the line
// writer against them. Cases builds the rows, Arrange stores one in a freshly reset host, and
// LinesTable writes it to a file and reads the file back; further tests cover changing settings,
// failed writes, group lookup and overlong values. Settings left at -1 and empty optionals are not
// stored, which keeps "missing" apart from a stored 0 or empty string. Results are plain numbers:
// 0 written, 1 write failed, 2 too long, 3 no usable identifier, 4 hidden.
struct LineCase {
    // A bare pointer that is copied with the row, so it must point to text that outlives the
    // table, as the literals used here do.
    const char* name;
    int format = -1;                      // "FormatGSICQ": -1 missing
    int icqStyle = -1;                    // "IcqStyleBr"
    int incHidden = -1;                   // "IncHiddenContacts"
    std::optional<BYTE> hidden;           // "CList"/"Hidden"
    std::optional<DWORD> uin;
    std::optional<std::string> jid;
    std::optional<std::string> group;
    std::optional<std::string> nick;      // the display name
    // Stored in the ICQ module even for a JABBER contact. In these rows 40072 puts 1 in the field
    // after the group number, while 40071, 0 and a missing value put 0.
    std::optional<WORD> apparentMode;
    // The index in this vector becomes the entry's number in the host's list.
    std::vector<std::string> groupList;   // "CListGroups" entries with their flags
    int result = 0;
    // Stays empty when the result is not 0, since nothing may then reach the file.
    std::string line;
};

// Kept apart from the names because "\x01" written directly before a letter such as A or B would
// read that letter as part of the hex number.
const std::string G1 = "\x01";

// The number after the display name in a CDB line is the group's position plus one: 1 for no
// group, 2 for entry 0, and 0 for a name not in the list.
std::vector<LineCase> Cases()
{
    std::vector<LineCase> c;
    // Takes the row by value, so the caller's copy remains usable after the call; the length cases
    // below derive a second row from the one just added.
    auto add = [&](LineCase row) { c.push_back(std::move(row)); };
    LineCase base;
    base.uin = 123456789;
    base.nick = "Bob";
    base.group = "Friends";
    // "Friends" is entry 0, hence the 2 in the CDB lines built on this row. The semicolon rows
    // replace the list to show that the lookup uses the altered name: "a;b" becomes "a:b", which
    // misses an entry "a;b" but finds "a:b" as entry 1, giving 3.
    base.groupList = {G1 + "Friends"};

    { LineCase r = base; r.name = "cdb, the example line"; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "clb"; r.format = 0; r.line = "Friends;123456789;Bob;\r\n"; add(r); }
    { LineCase r = base; r.name = "clb, icq style"; r.format = 0; r.icqStyle = 1; r.line = "Friends;123456789;Bob;\r\r\n"; add(r); }
    { LineCase r = base; r.name = "cdb, icq style"; r.icqStyle = 1; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\r\n"; add(r); }
    { LineCase r = base; r.name = "icq style 0"; r.icqStyle = 0; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "hidden, hidden left out"; r.hidden = 1; r.result = 4; add(r); }
    { LineCase r = base; r.name = "hidden, IncHiddenContacts 0"; r.hidden = 1; r.incHidden = 0; r.result = 4; add(r); }
    { LineCase r; r.name = "hidden without identifier"; r.hidden = 1; r.result = 4; add(r); }
    { LineCase r = base; r.name = "hidden, IncHiddenContacts 1"; r.hidden = 1; r.incHidden = 1; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "Hidden 0"; r.hidden = 0; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r; r.name = "no identifier"; r.nick = "x"; r.result = 3; add(r); }
    { LineCase r; r.name = "uin 0"; r.uin = 0; r.result = 3; add(r); }
    { LineCase r = base; r.name = "uin and jid: icq"; r.jid = "a@b.c"; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "jabber, cdb"; r.uin.reset(); r.jid = "bob@jabber.org"; r.line = "Friends;bob@jabber.org;Bob;2;0;0;JABBER;\r\n"; add(r); }
    { LineCase r = base; r.name = "jabber flagged from ICQ module"; r.uin.reset(); r.jid = "j@x"; r.apparentMode = 40072; r.line = "Friends;j@x;Bob;2;1;0;JABBER;\r\n"; add(r); }
    { LineCase r = base; r.name = "jabber, clb"; r.format = 0; r.uin.reset(); r.jid = "bob@jabber.org"; r.result = 3; add(r); }
    { LineCase r = base; r.name = "empty jid"; r.uin.reset(); r.jid = ""; r.result = 3; add(r); }
    { LineCase r = base; r.name = "uin 2^31, cdb signed"; r.uin = 0x80000000u; r.line = "Friends;-2147483648;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "uin 2^32-1, clb unsigned"; r.format = 0; r.uin = 0xFFFFFFFFu; r.line = "Friends;4294967295;Bob;\r\n"; add(r); }
    { LineCase r = base; r.name = "semicolons, cdb"; r.group = "a;b"; r.nick = "x;y;"; r.groupList = {G1 + "a;b"}; r.line = "a:b;123456789;x:y:;0;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "semicolons, altered name listed"; r.group = "a;b"; r.groupList = {G1 + "a;b", G1 + "a:b"}; r.line = "a:b;123456789;Bob;3;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "semicolons, clb"; r.format = 0; r.group = "a;b"; r.nick = ";"; r.line = "a:b;123456789;:;\r\n"; add(r); }
    { LineCase r = base; r.name = "no group, cdb"; r.group.reset(); r.line = ";123456789;Bob;1;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "no group, clb"; r.format = 0; r.group.reset(); r.line = "General;123456789;Bob;\r\n"; add(r); }
    { LineCase r = base; r.name = "empty group, clb"; r.format = 0; r.group = ""; r.line = "General;123456789;Bob;\r\n"; add(r); }
    { LineCase r = base; r.name = "empty group, cdb"; r.group = ""; r.line = ";123456789;Bob;1;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "group of entry 2"; r.group = "C"; r.groupList = {G1 + "A", G1 + "B", G1 + "C"}; r.line = "C;123456789;Bob;4;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "group names no entry"; r.group = "Nowhere"; r.line = "Nowhere;123456789;Bob;0;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "letter case differs"; r.group = "friends"; r.line = "friends;123456789;Bob;0;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "no display name"; r.nick.reset(); r.line = "Friends;123456789;Unknown;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "apparent mode 40072"; r.apparentMode = 40072; r.line = "Friends;123456789;Bob;2;1;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "apparent mode 40071"; r.apparentMode = 40071; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "apparent mode 0"; r.apparentMode = 0; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }

    // 484 field characters are written, 485 are not, whatever the mode and line end.
    const std::string id9 = "123456789";
    for (int format : {0, 1}) {
        for (int style : {0, 1}) {
            LineCase r;
            r.format = format;
            r.icqStyle = style;
            r.uin = 123456789;
            r.group = std::string(200, 'g');
            // With no groups listed the group number is 0, one digit, which the length sums rely
            // on.
            r.groupList = {};
            // 484 less 200 for the group and 9 for the identifier leaves 275.
            r.nick = std::string(484 - 200 - 9, 'n');
            const std::string end = style ? "\r\r\n" : "\r\n";
            std::string fields = *r.group + ";" + id9 + ";" + *r.nick + ";";
            if (format == 0) {
                r.name = style ? "clb 484, crcrlf" : "clb 484, crlf";
                r.line = fields + end;
            } else {
                r.name = style ? "cdb 484, crcrlf: 500 characters" : "cdb 484, crlf: 499 characters";
                // The extra CR alone takes the CDB line from 499 to 500 and makes it too long.
                r.result = style ? 2 : 0;
                if (!style)
                    r.line = fields + "0;0;0;ICQ;" + end;
            }
            add(r);
            // One more character in the name makes 485. This fails in CLB format too, where the
            // line would be only 490 or 491 long, so the field limit holds apart from the line
            // limit.
            LineCase longer = r;
            longer.name = "485 field characters";
            longer.nick = *r.nick + "n";
            longer.result = 2;
            // The copied expectation has to go, since the longer row writes nothing.
            longer.line.clear();
            add(longer);
        }
    }
    {
        LineCase r;
        // The fields are within their limit at 200 + 9 + 275 = 484, but "0;0;0;JABBER;" is three
        // characters longer than the ICQ ending: 484 + 3 + 13 + 2 = 502.
        r.name = "cdb 484 jabber: too long";
        r.jid = std::string(9, 'j');
        r.group = std::string(200, 'g');
        r.nick = std::string(275, 'n');
        r.result = 2;
        add(r);
        LineCase shorter = r;
        shorter.name = "cdb 481 jabber: 499 characters";
        // Three characters fewer bring the line down to 499 exactly, the longest that is written.
        shorter.nick = std::string(272, 'n');
        shorter.result = 0;
        shorter.line = *r.group + ";" + *r.jid + ";" + *shorter.nick + ";0;0;0;JABBER;\r\n";
        add(shorter);
    }
    return c;
}

class ExportWriterTest : public HostTest {
protected:
    // Stores only what the row sets and returns the new contact's handle. It removes nothing, so
    // the host must be reset first or an earlier row's settings and groups would remain.
    HANDLE Arrange(const LineCase& row)
    {
        if (row.format >= 0) host().SetByte(nullptr, ModuleName, "FormatGSICQ", static_cast<BYTE>(row.format));
        if (row.icqStyle >= 0) host().SetByte(nullptr, ModuleName, "IcqStyleBr", static_cast<BYTE>(row.icqStyle));
        if (row.incHidden >= 0) host().SetByte(nullptr, ModuleName, "IncHiddenContacts", static_cast<BYTE>(row.incHidden));
        // Entries are stored under the decimal names "0", "1" and so on, without a gap, because a
        // missing number ends the search.
        for (size_t i = 0; i < row.groupList.size(); ++i)
            host().SetText(nullptr, "CListGroups", std::to_string(i).c_str(), row.groupList[i]);
        HANDLE c = host().AddContact();
        if (row.hidden) host().SetByte(c, "CList", "Hidden", *row.hidden);
        // Tests whether a value is present, not whether it is nonzero, so the "uin 0" row really
        // stores a zero.
        if (row.uin) host().SetDword(c, "ICQ", "UIN", *row.uin);
        if (row.jid) host().SetText(c, "JABBER", "jid", *row.jid);
        if (row.group) host().SetText(c, "CList", "Group", *row.group);
        if (row.nick) host().SetText(c, "CList", "MyHandle", *row.nick);
        if (row.apparentMode) host().SetWord(c, "ICQ", "ApparentMode", *row.apparentMode);
        return c;
    }
};

TEST_F(ExportWriterTest, LinesTable)
{
    for (const LineCase& row : Cases()) {
        SCOPED_TRACE(row.name);
        // Comes before Arrange, which relies on settings absent from the row being absent from the
        // host.
        ResetHost();
        HANDLE contact = Arrange(row);
        std::string path = TempPath("out.txt");
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WriteContactLine(contact, file), row.result);
        // Closed before the path is opened again for reading, and ahead of the checks so that a
        // mismatch does not leave it open.
        CloseHandle(file);
        EXPECT_EQ(ReadFileBytes(path), row.line);
        // Holds the length limit for the whole table, independently of the expected text.
        EXPECT_LE(ReadFileBytes(path).size(), 499u);
        EXPECT_EQ(host().OutstandingTexts(), 0);
        // Together with the check above: each text obtained from the host is returned, and none is
        // returned wrongly.
        EXPECT_EQ(host().BadFrees(), 0);
    }
}

TEST_F(ExportWriterTest, SettingsAreReadAfreshForEveryLine)
{
    HANDLE c = host().AddContact();
    host().SetDword(c, "ICQ", "UIN", 5);
    host().SetText(c, "CList", "MyHandle", "n");
    std::string path = TempPath("out.txt");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(WriteContactLine(c, file), 0);
    // Changed while the output file stays open, so the second line shows whether settings are kept
    // from the first.
    host().SetByte(nullptr, ModuleName, "FormatGSICQ", 0);
    host().SetByte(nullptr, ModuleName, "IcqStyleBr", 1);
    EXPECT_EQ(WriteContactLine(c, file), 0);
    host().SetByte(c, "CList", "Hidden", 1);
    // The contact still has its identifier and name; being hidden is enough to refuse it, and the
    // file keeps two lines.
    EXPECT_EQ(WriteContactLine(c, file), 4);
    CloseHandle(file);
    EXPECT_EQ(ReadFileBytes(path), ";5;n;1;0;0;ICQ;\r\nGeneral;5;n;\r\r\n");
}

TEST_F(ExportWriterTest, OneWriteCallPerLine)
{
    // A handle that takes no bytes shows the single call's short count.
    std::string path = WriteTemp("ro.txt", "");
    HANDLE file = testing_support::OpenForReading(path);
    HANDLE c = host().AddContact();
    host().SetDword(c, "ICQ", "UIN", 5);
    // The contact is valid and the line short, so 1 can come only from the write and not from an
    // earlier refusal.
    EXPECT_EQ(WriteContactLine(c, file), 1);
    CloseHandle(file);
}

TEST_F(ExportWriterTest, FindGroupPositionTable)
{
    struct {
        const char* name;
        const char* search;
        // The row with "" as its fourth entry shows that an empty entry is counted and passed
        // over; a gap instead hides the entries after it.
        std::vector<std::string> entries;   // "(gap)" ends the list there
        int result;
    } rows[] = {
        {"null", nullptr, {G1 + "A"}, 0},
        {"empty", "", {G1 + "A", G1}, 0},
        {"entry 0", "A", {G1 + "A"}, 1},
        {"empty entry 3 keeps its number", "E", {G1 + "A", G1 + "B", G1 + "C", "", G1 + "E"}, 5},
        {"flags alone matches no name", "X", {G1, G1 + "X"}, 2},
        {"no such entry", "Z", {G1 + "A", G1 + "B"}, -1},
        {"case-sensitive", "a", {G1 + "A"}, -1},
        {"past a gap", "C", {G1 + "A", "(gap)", G1 + "C"}, -1},
        {"first of two", "B", {G1 + "B", G1 + "B"}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetHost();
        // The loop index advances over a gap, so the entry after it is stored under number 2 with
        // number 1 unset.
        for (size_t i = 0; i < row.entries.size(); ++i)
            if (row.entries[i] != "(gap)")
                host().SetText(nullptr, "CListGroups", std::to_string(i).c_str(), row.entries[i]);
        EXPECT_EQ(FindGroupPosition(row.search), row.result);
        EXPECT_EQ(host().OutstandingTexts(), 0);
    }
}

TEST_F(ExportWriterTest, ReplaceSemicolonsKeepsTheLength)
{
    // The text has semicolons at both ends and two in a row; each becomes one colon, so none is
    // merged or dropped.
    char text[] = ";a;;b;";
    ReplaceSemicolons(text);
    EXPECT_STREQ(text, ":a::b:");
    EXPECT_STREQ(ProtocolNames[ProtocolIcq], "ICQ");
    EXPECT_STREQ(ProtocolNames[ProtocolJabber], "JABBER");
    EXPECT_STREQ(ProtocolNames[ProtocolMmp], "MMP");
    EXPECT_STREQ(ProtocolNames[ProtocolMsn], "MSN");
}

TEST_F(ExportWriterTest, OverlongValuesNeverOverrunAndNeverReachTheFile)
{
    // With no UIN and the format missing, the JID becomes the identifier in a CDB line, so all
    // three fields are 5000 characters long.
    HANDLE c = host().AddContact();
    host().SetText(c, "JABBER", "jid", std::string(5000, 'j'));
    host().SetText(c, "CList", "Group", std::string(5000, 'g'));
    host().SetText(c, "CList", "MyHandle", std::string(5000, 'n'));
    host().translations["Unknown"] = std::string(5000, 'u');
    std::string path = TempPath("out.txt");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(WriteContactLine(c, file), 2);
    CloseHandle(file);
    // The refusal has to come before the write, as a cut line in the file would look like a
    // contact with wrong data.
    EXPECT_EQ(ReadFileBytes(path), "");
}

}  // namespace
