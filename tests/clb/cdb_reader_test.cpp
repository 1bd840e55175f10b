// The CDB line reader and the choice of a file's format by its first line.
#include <cstring>
#include <string>
#include <vector>

#include "clb/cdb_reader.h"
#include "clb/format.h"
#include "tests/support/fixture.h"

using testing_support::OpenForReading;
using testing_support::RestOfFile;

namespace {

// What input holds and the file still has: where the next read goes on.
std::string Unread(ClbInput* input)
{
    // What the buffer holds between position and filled was taken from the file earlier, so it
    // comes first. RestOfFile goes on from where the handle stands, behind all that was buffered.
    std::string held(input->bytes + input->position, input->filled - input->position);
    return held + RestOfFile(input->file);
}

// The 4 is the line number ReadOne hands to ReadCdbLine; change both together. The result has the
// caption|text form that Boxes() is compared with.
std::string Msg(const std::string& caption, const std::string& text) { return caption + "|" + text + " on line 4"; }

const char* const EarlyBreak = "Syntax error, early line break";
const char* const TooMany = "Syntax error, too many \";\" characters";
const char* const AfterSeventh = "Syntax error, text after the seventh \";\"";
const char* const TooLong = "Error, too many characters";

// One input and all that one call must do with it: result, record, boxes and where reading stops.
// Fields, protocol and flag are compared only when result is CdbGoodRecord; in the other rows
// their values, such as the -1, are mere fillers.
struct CdbCase {
    const char* name;
    std::string input;
    int result;
    std::vector<std::string> fields;    // the seven of a good line
    int protocol;
    bool flag;
    std::vector<std::string> boxes;
    std::string rest;
};

std::vector<std::string> Fields(const char* g, const char* id, const char* n, const char* num, const char* flag,
                                const char* k, const char* p)
{
    return {g, id, n, num, flag, k, p};
}

const std::vector<CdbCase>& Cases()
{
    // The record that the line-end rows share: they differ only in what follows the seventh
    // separator. It must be built before cases, which copies it.
    static const auto icq = Fields("Friends", "123456789", "Bob", "2", "0", "0", "ICQ");
    // A refused line is used up to its LF, so rest is the next line. Errors in the line's form
    // have the two characters at the stop as caption, errors in a field's content two spaces. A
    // line cut short by the file's end shows its last character alone, here 0. The NUL row gives a
    // length, since a C string would end at the NUL; 23 reaches just to the seventh separator, so
    // the literal's LF is left out and the file's end closes the line.
    static const std::vector<CdbCase> cases = {
        {"crlf", "Friends;123456789;Bob;2;0;0;ICQ;\r\nnext", CdbGoodRecord, icq, CdbIcq, false, {}, "next"},
        {"crcrlf", "Friends;123456789;Bob;2;0;0;ICQ;\r\r\nnext", CdbGoodRecord, icq, CdbIcq, false, {}, "next"},
        {"lf alone", "Friends;123456789;Bob;2;0;0;ICQ;\nnext", CdbGoodRecord, icq, CdbIcq, false, {}, "next"},
        {"last line without its end", "Friends;123456789;Bob;2;0;0;ICQ;", CdbGoodRecord, icq, CdbIcq, false, {}, ""},
        {"last line ended by a cr", "Friends;123456789;Bob;2;0;0;ICQ;\r", CdbGoodRecord, icq, CdbIcq, false, {}, ""},
        {"jabber, no group, flag", ";ann@example.org;Ann;1;1;0;JABBER;\r\n", CdbGoodRecord,
         Fields("", "ann@example.org", "Ann", "1", "1", "0", "JABBER"), CdbJabber, true, {}, ""},
        {"flag 01 is the number 1", "g;5;n;0;01;0;ICQ;\n", CdbGoodRecord, Fields("g", "5", "n", "0", "01", "0", "ICQ"),
         CdbIcq, true, {}, ""},
        {"flag 10 is not", "g;5;n;0;10;0;ICQ;\n", CdbGoodRecord, Fields("g", "5", "n", "0", "10", "0", "ICQ"), CdbIcq,
         false, {}, ""},
        {"big numbers are only read", "g;5;n;99999999999999999999;0;123;ICQ;\n", CdbGoodRecord,
         Fields("g", "5", "n", "99999999999999999999", "0", "123", "ICQ"), CdbIcq, false, {}, ""},
        {"mmp with any identifier", "g;x y@mail.ru;n;0;0;0;MMP;\n", CdbGoodRecord,
         Fields("g", "x y@mail.ru", "n", "0", "0", "0", "MMP"), CdbMmp, false, {}, ""},
        {"msn", "g;a@b;n;0;0;0;MSN;\n", CdbGoodRecord, Fields("g", "a@b", "n", "0", "0", "0", "MSN"), CdbMsn, false, {}, ""},
        {"empty uin is left to the uin's checks", "g;;n;0;0;0;ICQ;\n", CdbGoodRecord, Fields("g", "", "n", "0", "0", "0", "ICQ"),
         CdbIcq, false, {}, ""},
        {"empty line", "\r\nnext", CdbEmptyLine, {}, -1, false, {}, "next"},
        {"lf alone is an empty line", "\nnext", CdbEmptyLine, {}, -1, false, {}, "next"},
        {"end of file", "", CdbEndOfFile, {}, -1, false, {}, ""},
        {"six fields", "g;5;n;0;0;ICQ;\r\nnext", CdbRefusedLine, {}, -1, false, {Msg("CR LF", EarlyBreak)}, "next"},
        {"a clb line", "g;5;n;\nnext", CdbRefusedLine, {}, -1, false, {Msg("; LF", EarlyBreak)}, "next"},
        {"seventh field not ended", "g;5;n;0;0;0;ICQ\r\n", CdbRefusedLine, {}, -1, false, {Msg("CR LF", EarlyBreak)}, ""},
        {"cut short at the end", "g;5;n;0", CdbRefusedLine, {}, -1, false, {std::string("0|") + EarlyBreak + " on line 4"}, ""},
        {"eighth separator", "g;5;n;0;0;0;ICQ;;\r\nnext", CdbRefusedLine, {}, -1, false, {Msg(";;", TooMany)}, "next"},
        {"text after the seventh", "g;5;n;0;0;0;ICQ;x\nnext", CdbRefusedLine, {}, -1, false, {Msg(";x", AfterSeventh)}, "next"},
        {"cr inside a field", "g;5\r6;n;0;0;0;ICQ;\nnext", CdbRefusedLine, {}, -1, false, {Msg("CR 6", EarlyBreak)}, "next"},
        {"cr after the seventh, then text", "g;5;n;0;0;0;ICQ;\rx\n", CdbRefusedLine, {}, -1, false,
         {Msg("CR x", AfterSeventh)}, ""},
        {"unknown protocol", "g;5;n;0;0;0;AIM;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Unknown protocol")}, ""},
        {"protocol in small letters", "g;5;n;0;0;0;icq;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Unknown protocol")}, ""},
        {"group number not decimal", "g;5;n;x;0;0;ICQ;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Invalid number")}, ""},
        {"empty flag", "g;5;n;0;;0;ICQ;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Invalid number")}, ""},
        {"signed constant", "g;5;n;0;0;-1;ICQ;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Invalid number")}, ""},
        {"signed uin", "g;-5;n;0;0;0;ICQ;\n", CdbGoodRecord, Fields("g", "-5", "n", "0", "0", "0", "ICQ"), CdbIcq,
         false, {}, ""},
        {"a minus sign alone", "g;-;n;0;0;0;ICQ;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Invalid UIN")}, ""},
        {"letter in uin", "g;12a;n;0;0;0;ICQ;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Invalid UIN")}, ""},
        {"empty jid", "g;;n;0;0;0;JABBER;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Invalid JID")}, ""},
        {"jid with a space", "g;a b@c;n;0;0;0;JABBER;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Invalid JID")}, ""},
        {"jid with a tab", "g;a\tb@c;n;0;0;0;JABBER;\n", CdbRefusedLine, {}, -1, false, {Msg("  ", "Invalid JID")}, ""},
        {"jid with a nul", std::string("g;a\0b@c;n;0;0;0;JABBER;\n", 23), CdbRefusedLine, {}, -1, false,
         {Msg("  ", "Invalid JID")}, ""},
        {"jid of high bytes", "g;\xe9@c;n;0;0;0;JABBER;\n", CdbGoodRecord, Fields("g", "\xe9@c", "n", "0", "0", "0", "JABBER"),
         CdbJabber, false, {}, ""},
    };
    return cases;
}

class CdbReaderTest : public HostTest {
protected:
    // Reads the first line of bytes with the import's buffered input; rest
    // gets what the next call would read.
    int ReadOne(const std::string& bytes, CdbRecord* record, std::string* rest)
    {
        HANDLE file = OpenForReading(WriteTemp("line.cdb", bytes));
        // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
        // function returning int.
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        ClbInput input;
        OpenClbInput(&input, file);
        int result = ReadCdbLine(record, &input, 4);
        *rest = Unread(&input);
        // Only now: Unread above still reads through the handle.
        CloseHandle(file);
        return result;
    }
};

TEST_F(CdbReaderTest, CasesTable)
{
    for (const CdbCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        devhost::DesktopReset();
        // The count of reports runs on from call to call and silences boxes past a limit, so
        // without the reset a row's boxes would depend on the rows before it.
        ResetLineProblems();
        CdbRecord record;
        // A member the reader does not set keeps the 0xcc bytes and fails the comparison; zeros
        // could pass for a false flag or an empty field.
        memset(&record, 0xcc, sizeof record);
        std::string rest;
        EXPECT_EQ(ReadOne(c.input, &record, &rest), c.result);
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(rest, c.rest);
        if (c.result != CdbGoodRecord)
            continue;
        std::vector<std::string> fields;
        for (int i = 0; i < CdbFieldCount; ++i) {
            char field[ClbTextSize];
            CdbField(record, i, field);
            // The text is taken by the recorded length, not up to a NUL, so a wrong fieldLength
            // shows as well as wrong text. An empty group must have length 0.
            fields.push_back(std::string(field, record.fieldLength[i]));
        }
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(record.protocol, c.protocol);
        // The flag follows the number's value, not its spelling: 01 gives true and 10 gives false,
        // though the field keeps both digits.
        EXPECT_EQ(record.apparentFlag, c.flag);
    }
}

// The limit of a line's characters is the CLB line's: 500, the separators
// and line end not counted; the 501st refuses the line, and the next line
// is read from its start.
TEST_F(CdbReaderTest, FiveHundredFieldCharactersFitTheFiveHundredFirstDoesNot)
{
    const std::string tail = ";0;0;0;ICQ;\r\n";   // 6 field characters, and 2 of the group and UIN
    // With the 8 other characters that makes 492 + 8 = 500, then 493 + 8 = 501.
    for (int nick : {492, 493}) {
        SCOPED_TRACE(nick);
        devhost::DesktopReset();
        ResetLineProblems();
        CdbRecord record;
        memset(&record, 0xcc, sizeof record);
        std::string rest;
        int result = ReadOne("g;5;" + std::string(nick, 'n') + tail + "next", &record, &rest);
        // In both turns: the reader itself passes over the remainder of a refused line, so no
        // SkipRestOfLine is needed as it is after ReadClbLine.
        EXPECT_EQ(rest, "next");
        if (nick == 492) {
            EXPECT_EQ(result, CdbGoodRecord);
            EXPECT_EQ(strnlen(record.text, ClbTextSize), 500u);
            EXPECT_TRUE(Boxes().empty());
        } else {
            EXPECT_EQ(result, CdbRefusedLine);
            // Counting with 493: g and 5 make 2, the nickname 495, the zeros 498, I 499 and C 500.
            // So Q is the 501st, and the caption is the C before it and the Q.
            EXPECT_EQ(Boxes(), std::vector<std::string>{"CQ|" + std::string(TooLong) + " on line 4"});
        }
        EXPECT_EQ(record.text[ClbMaxFieldChars], '\0') << "written past the limit";
    }
}

// The format is CDB when the first line with content has seven ended fields, the seventh a known
// protocol in capitals. Numbers are not looked at, so a bad one is left for ReadCdbLine to report.
// The other rows, an empty file included, give CLB.
TEST_F(CdbReaderTest, TheFirstLineThatIsNotEmptyDecidesTheFormat)
{
    const std::string cdbLine = "Friends;1;Ann;2;0;0;ICQ;\r\n";
    // A CDB line behind a CLB line changes nothing, as no later line is looked at. The empty lines
    // of the fifth row end in CR LF, LF and CR CR LF. In the last row the first line does not fit
    // the buffer, which gives CLB.
    struct {
        const char* name;
        std::string bytes;
        ContactFileFormat format;
    } rows[] = {
        {"a cdb line", cdbLine, ContactFileCdb},
        {"each protocol", ";a@b;n;1;0;0;JABBER;\n", ContactFileCdb},
        {"mmp", "g;a@b;n;1;0;0;MMP;", ContactFileCdb},
        {"msn without line end", "g;a@b;n;1;0;0;MSN;", ContactFileCdb},
        {"after empty lines", "\r\n\n\r\r\n" + cdbLine, ContactFileCdb},
        {"after a byte-order mark", "\xef\xbb\xbf" + cdbLine, ContactFileCdb},
        {"a bad number still makes a cdb list", "g;1;n;x;0;0;ICQ;\n", ContactFileCdb},
        {"a clb line", "Friends;1;Ann;\r\n" + cdbLine, ContactFileClb},
        {"a clb line first after empty lines", "\r\nFriends;1;Ann;\r\n" + cdbLine, ContactFileClb},
        {"an unknown protocol", "g;1;n;0;0;0;AIM;\r\n", ContactFileClb},
        {"protocol in small letters", "g;1;n;0;0;0;icq;\r\n", ContactFileClb},
        {"eight fields", "g;1;n;0;0;0;x;ICQ;\r\n", ContactFileClb},
        {"seventh field not ended", "g;1;n;0;0;0;ICQ\r\n", ContactFileClb},
        {"text after the seventh", "g;1;n;0;0;0;ICQ;x\r\n", ContactFileClb},
        {"empty file", "", ContactFileClb},
        {"only line ends", "\r\n\r\n", ContactFileClb},
        {"a first line longer than the buffer", std::string(ClbInputSize + 10, 'x') + "\n" + cdbLine, ContactFileClb},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HANDLE file = OpenForReading(WriteTemp("f.cdb", row.bytes));
        ClbInput input;
        OpenClbInput(&input, file);
        EXPECT_EQ(DetectContactFileFormat(&input), row.format);
        // Nothing is used up: the reader starts at the file's first byte (the mark passed over).
        std::string expected = row.bytes.compare(0, 3, "\xef\xbb\xbf") == 0 ? row.bytes.substr(3) : row.bytes;
        // What detection looked at must still be held in the buffer. The long row has more than
        // ClbInputSize bytes, so there the file's remainder counts as well.
        EXPECT_EQ(Unread(&input), expected);
        CloseHandle(file);
    }
}

}  // namespace
