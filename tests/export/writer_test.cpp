// The line writer: every kind of contact as its CLB and CDB line, byte for byte.
#include "export/writer.h"

#include <cstring>

#include "host/names.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "tests/support/line_cases.h"

using testing_support::LineCase;
using testing_support::LineCases;
using testing_support::ArrangeLineCase;
using testing_support::ReadFileBytes;

namespace {

// Drives the line writer against a simulated host and compares results and file bytes with tables;
// the group lookup and the in-place text replacements are also tested directly. Tests that loop
// over rows reset the host for each, so settings from one row cannot reach the next. This constant
// is the leading byte of a group list entry, which the lookup passes over when comparing names. It
// is joined at run time because a hex escape takes in following hex digits: "\x01A" would be the
// single byte 0x1A.
const std::string G1 = "\x01";

class ExportWriterTest : public HostTest {};

TEST_F(ExportWriterTest, LinesTable)
{
    for (const LineCase& row : LineCases()) {
        SCOPED_TRACE(row.name);
        ResetHost();
        HANDLE contact = ArrangeLineCase(host(), row);
        std::string path = TempPath("out.txt");
        // The same path serves each row; CREATE_ALWAYS empties it, so the bytes read back come
        // from this row alone.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WriteContactLine(contact, file), row.result);
        CloseHandle(file);
        // A row whose line is empty checks that a refused contact left no bytes, not even part of
        // a line.
        EXPECT_EQ(ReadFileBytes(path), row.line);
        EXPECT_LE(ReadFileBytes(path).size(), 499u);
        // Texts handed out by the host must be given back on each way out of the writer, refusals
        // included.
        EXPECT_EQ(host().OutstandingTexts(), 0);
        EXPECT_EQ(host().BadFrees(), 0);
    }
}

// The import passes over one byte-order mark at the start of a file: a first
// CLB line that begins with those bytes gets one of its own in front.
TEST_F(ExportWriterTest, AFirstLineThatBeginsWithAByteOrderMarkGetsOneMore)
{
    const std::string mark = "\xef\xbb\xbf";
    struct {
        const char* name;
        // Selects WriteFirstContactLine; false selects WriteContactLine, which adds no mark.
        bool first;
        int format;
        std::string group;
        // In the last row the group is 3 + 479 = 482 bytes, and with "5" and "n" the fields come
        // to 484, the most a line may hold. The added mark does not count towards that limit, so
        // the line is still written.
        std::string line;
    } rows[] = {
        {"first clb line", true, 0, mark + "g", mark + mark + "g;5;n;\r\n"},
        {"a later clb line", false, 0, mark + "g", mark + "g;5;n;\r\n"},
        {"first cdb line", true, 1, mark + "g", mark + "g;5;n;0;0;0;ICQ;\r\n"},
        {"first line, the mark later in the group", true, 0, "g" + mark, "g" + mark + ";5;n;\r\n"},
        {"first line, two bytes of the mark", true, 0, "\xef\xbbg", "\xef\xbbg;5;n;\r\n"},
        {"first line, no group", true, 0, "", "General;5;n;\r\n"},
        {"first line, 484 field characters", true, 0, mark + std::string(479, 'g'),
         mark + mark + std::string(479, 'g') + ";5;n;\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetHost();
        host().SetByte(nullptr, ModuleName, FormatGsicqSetting, static_cast<BYTE>(row.format));
        HANDLE c = host().AddContact();
        host().SetDword(c, "ICQ", "UIN", 5);
        host().SetText(c, "CList", "MyHandle", "n");
        host().SetText(c, "CList", "Group", row.group);
        std::string path = TempPath("out.txt");
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(row.first ? WriteFirstContactLine(c, file) : WriteContactLine(c, file), LineWritten);
        CloseHandle(file);
        EXPECT_EQ(ReadFileBytes(path), row.line);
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
    EXPECT_EQ(WriteContactLine(c, file), LineWritten);
    // The first line was made with both settings absent, giving CDB and "\r\n". These two changes
    // must show in the second line as CLB, with "General" for the missing group, and "\r\r\n".
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    host().SetByte(nullptr, ModuleName, IcqStyleBrSetting, 1);
    EXPECT_EQ(WriteContactLine(c, file), LineWritten);
    // Hiding the contact stops the third line, so the file must still hold just two.
    host().SetByte(c, "CList", "Hidden", 1);
    EXPECT_EQ(WriteContactLine(c, file), LineHidden);
    CloseHandle(file);
    EXPECT_EQ(ReadFileBytes(path), ";5;n;1;0;0;ICQ;\r\nGeneral;5;n;\r\r\n");
}

// The count of write calls a line takes is checked natively, through the
// layer's table of file calls (export_writer_calls_native_test.cpp).
TEST_F(ExportWriterTest, AWriteTheFileRefusesIsAFailedLine)
{
    std::string path = WriteTemp("ro.txt", "");
    // A handle opened for reading makes the write itself fail, after the line has been built
    // without trouble.
    HANDLE file = testing_support::OpenForReading(path);
    HANDLE c = host().AddContact();
    host().SetDword(c, "ICQ", "UIN", 5);
    EXPECT_EQ(WriteContactLine(c, file), LineWriteFailed);
    CloseHandle(file);
}

// Positions count from 1, so entry 0 gives 1. A null or empty name gives 0, and a name that is not
// listed gives -1.
TEST_F(ExportWriterTest, FindGroupPositionTable)
{
    struct {
        const char* name;
        const char* search;
        // An empty string here is stored and keeps its number, so "E" after it is still 5. A gap
        // leaves its number unset, and the search stops there without reaching "C".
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
        for (size_t i = 0; i < row.entries.size(); ++i)
            if (row.entries[i] != "(gap)")
                host().SetText(nullptr, "CListGroups", std::to_string(i).c_str(), row.entries[i]);
        EXPECT_EQ(FindGroupPosition(row.search), row.result);
        EXPECT_EQ(host().OutstandingTexts(), 0);
    }
}

TEST_F(ExportWriterTest, AnExportsGroupNumbersFollowEachNameAskedForInTurn)
{
    // The current list size serves as the next entry number, giving A, B, A, C as entries 0 to 3.
    // The second A is never the answer, because the first match wins.
    for (const char* entry : {"A", "B", "A", "C"})
        host().SetText(nullptr, "CListGroups", std::to_string(host().Groups().size()).c_str(), G1 + entry);
    BeginExportLookups();
    // One buffer, its name changed between the questions, as a line's is.
    char name[8];
    // The turns repeat a question, go back to an earlier name, ask twice for a missing one and put
    // an empty name in between, so an answer kept from the previous turn must not leak into the
    // next.
    const struct {
        const char* asked;
        int position;
    } turns[] = {{"A", 1}, {"A", 1}, {"B", 2}, {"A", 1}, {"Z", -1}, {"Z", -1}, {"C", 4}, {"", 0}, {"C", 4}, {"B", 2}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.asked);
        // The address stays the same while the text changes; an answer remembered by pointer alone
        // would give A's 1 for B.
        strcpy(name, turn.asked);
        EXPECT_EQ(FindGroupPosition(name), turn.position);
    }
    EndExportLookups();
    // Checked after EndExportLookups, by which time texts held for the lookups must have been
    // returned.
    EXPECT_EQ(host().OutstandingTexts(), 0);
}

TEST_F(ExportWriterTest, ReplacementsKeepTheLength)
{
    // An array rather than a pointer to a literal, because the replacement writes into it.
    char text[] = ";a;;b;";
    ReplaceSemicolons(text);
    EXPECT_STREQ(text, ":a::b:");
    char breaks[] = "\r\na\r\r;\n";
    ReplaceLineBreaks(breaks);
    // Each CR and each LF becomes its own space, so "\r\n" gives two and the length is kept. The
    // semicolon is left for ReplaceSemicolons.
    EXPECT_STREQ(breaks, "  a  ; ");
    EXPECT_STREQ(ProtocolNames[ProtocolIcq], "ICQ");
    EXPECT_STREQ(ProtocolNames[ProtocolJabber], "JABBER");
    EXPECT_STREQ(ProtocolNames[ProtocolMmp], "MMP");
    EXPECT_STREQ(ProtocolNames[ProtocolMsn], "MSN");
}

TEST_F(ExportWriterTest, OverlongValuesNeverOverrunAndNeverReachTheFile)
{
    HANDLE c = host().AddContact();
    host().SetText(c, "JABBER", "jid", std::string(5000, 'j'));
    host().SetText(c, "CList", "Group", std::string(5000, 'g'));
    host().SetText(c, "CList", "MyHandle", std::string(5000, 'n'));
    host().translations["Unknown"] = std::string(5000, 'u');
    std::string path = TempPath("out.txt");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(WriteContactLine(c, file), LineTooLong);
    CloseHandle(file);
    // The file exists because the test created it, but a line that is too long must add nothing to
    // it.
    EXPECT_EQ(ReadFileBytes(path), "");
}

}  // namespace
