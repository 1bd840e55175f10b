// The CLB line reader: results, fields, reports and where each call stops.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "clb/reader.h"
#include "tests/support/fixture.h"

using testing_support::OpenForReading;
using testing_support::RestOfFile;

namespace {

struct ReaderCase {
    const char* name;
    std::string input;
    // Either one of the Clb constants or the character at which the reader stopped, as a signed
    // char: 0xE9 is 233 - 256 = -23. Two characters would clash with constants: a NUL, 0 as a good
    // record is, gives 1, and a byte of 2, the value of ClbEndOfFile, gives ClbStopByteTwo.
    int result;
    // A length is set when its field's separator is reached, so a nickname cut off by a line break
    // or the file's end has its characters in text but length 0. A CR inside a field leaves that
    // length and those after it at 0.
    int groupLength, uinLength, nickLength;
    std::string text;                   // empty: nothing stored, the sentinel stays
    std::vector<std::string> boxes;     // "caption|text"
    std::string rest;                   // what the next read call gets
};

const std::string CRLF = "\r\n";
// The 7 is the line number CasesTable passes to ReadClbLine.
std::string Msg(const std::string& caption, const std::string& text) { return caption + "|" + text + " on line 7"; }

const char* const EarlyBreak = "Syntax error, early line break";
// In these rows this warning marks a CR that follows anything but a separator or another CR. The
// next one marks a separator, up to the third, that follows a separator or a CR. Neither refuses
// the line by itself.
const char* const StrangeSeq = "Warning, strange sequence";
const char* const StrangeChar = "Warning, strange character sequence";
const char* const TooMany = "Syntax error, too many \";\" characters";
const char* const BadUin = "Invalid UIN";
const char* const TooLong = "Error, too many characters";

const std::vector<ReaderCase>& Cases()
{
    // At a line's start the character before counts as LF, hence the caption LF LF for a bare LF.
    // With an empty group the digits are counted as the group and nick is checked as the UIN, so
    // ;123;nick; stops at n with lengths 3, 0, 0. Text after the third separator is stored behind
    // the nickname but not counted in its length. In the last row c is such text and the separator
    // after it is the fourth: the call stops there and leaves 2;d; to the next read.
    static const std::vector<ReaderCase> cases = {
        {"crlf", "grp;123;nick;\r\nnext", ClbGoodRecord, 3, 3, 4, "grp123nick", {}, "next"},
        {"crcrlf", "grp;123;nick;\r\r\nnext", ClbGoodRecord, 3, 3, 4, "grp123nick", {}, "next"},
        {"lf alone", "grp;123;nick;\nnext", ClbGoodRecord, 3, 3, 4, "grp123nick", {}, "next"},
        {"four crs", "grp;123;nick;\r\r\r\r\nnext", ClbGoodRecord, 3, 3, 4, "grp123nick", {}, "next"},
        {"eof after third separator", "grp;123;nick;", ClbGoodRecord, 3, 3, 4, "grp123nick", {}, ""},
        {"eof after third separator and a cr", "grp;123;nick;\r", ClbGoodRecord, 3, 3, 4, "grp123nick", {}, ""},
        {"eof after third separator and crs", "grp;123;nick;\r\r", ClbGoodRecord, 3, 3, 4, "grp123nick", {}, ""},
        {"eof inside nickname", "grp;123;nick", ClbEndOfFile, 3, 3, 0, "grp123nick", {}, ""},
        {"empty file", "", ClbEndOfFile, 0, 0, 0, "", {}, ""},
        {"early lf", "grp;123;nick\nnext", ClbEarlyLineBreak, 3, 3, 0, "grp123nick", {Msg("k LF", EarlyBreak)}, "next"},
        {"early crlf", "grp;123;nick\r\nnext", ClbEarlyLineBreak, 3, 3, 0, "grp123nick",
         {Msg("k CR", StrangeSeq), Msg("CR LF", EarlyBreak)}, "next"},
        {"text after third separator, crlf", "grp;123;nick;xyz\r\n", ClbGoodRecord, 3, 3, 4, "grp123nickxyz",
         {Msg("z CR", StrangeSeq)}, ""},
        {"text after third separator, lf", "grp;123;nick;xyz\n", ClbGoodRecord, 3, 3, 4, "grp123nickxyz", {}, ""},
        {"fourth separator", "grp;123;nick;;\r\n", ClbTooManySeparators, 3, 3, 4, "grp123nick", {Msg(";;", TooMany)}, "\r\n"},
        {"fourth separator after cr", "grp;123;nick;\r;\n", ClbTooManySeparators, 3, 3, 4, "grp123nick", {Msg("CR ;", TooMany)}, "\n"},
        {"empty group", ";123;nick;\n", 'n', 3, 0, 0, "123", {Msg(";n", BadUin)}, "ick;\n"},
        {"empty uin", "grp;;nick;\n", 'n', 3, 0, 0, "grp",
         {Msg(";;", StrangeChar), Msg(";n", BadUin)}, "ick;\n"},
        {"three empty fields", ";;;\nnext", ClbGoodRecord, 0, 0, 0, "", {Msg(";;", StrangeChar), Msg(";;", StrangeChar)}, "next"},
        {"empty nickname, lf", "grp;123;;\n", ClbGoodRecord, 3, 3, 0, "grp123", {Msg(";;", StrangeChar)}, ""},
        // A last line without its LF is read as it would be with it.
        {"empty nickname at eof", "grp;123;;", ClbGoodRecord, 3, 3, 0, "grp123", {Msg(";;", StrangeChar)}, ""},
        {"empty nickname at eof after a cr", "b;2;;\r", ClbGoodRecord, 1, 1, 0, "b2", {Msg(";;", StrangeChar)}, ""},
        {"three empty fields at eof", ";;;", ClbGoodRecord, 0, 0, 0, "", {Msg(";;", StrangeChar), Msg(";;", StrangeChar)}, ""},
        {"cr inside uin at eof", "g;1\r2;n;", ClbGoodRecord, 1, 0, 0, "g12n", {Msg("1 CR", StrangeSeq)}, ""},
        {"text after third separator at eof", "grp;123;nick;xyz", ClbEndOfFile, 3, 3, 4, "grp123nickxyz", {}, ""},
        {"letter in uin", "grp;12a;nick;\n", 'a', 3, 0, 0, "grp12", {Msg("2a", BadUin)}, ";nick;\n"},
        {"nul in uin", std::string("grp;12\0;nick;\n", 14), 1, 3, 0, 0, "grp12", {std::string("2|") + BadUin + " on line 7"}, ";nick;\n"},
        {"byte two in uin", std::string("grp;12\x02;x;\n"), ClbStopByteTwo, 3, 0, 0, "grp12",
         {Msg("2 0x02", BadUin)}, ";x;\n"},
        {"high byte in uin", "grp;12\xe9;x;\n", -23, 3, 0, 0, "grp12", {Msg("2\xe9", BadUin)}, ";x;\n"},
        {"only lf", "\nnext", ClbEarlyLineBreak, 0, 0, 0, "", {Msg("LF LF", EarlyBreak)}, "next"},
        {"only crlf", "\r\nnext", ClbEarlyLineBreak, 0, 0, 0, "", {Msg("LF CR", StrangeSeq), Msg("CR LF", EarlyBreak)}, "next"},
        {"cr inside uin", "grp;1\r23;nick;\r\n", ClbGoodRecord, 3, 0, 0, "grp123nick", {Msg("1 CR", StrangeSeq)}, ""},
        {"cr inside nickname", "grp;123;bob\r;\n", ClbGoodRecord, 3, 3, 0, "grp123bob",
         {Msg("b CR", StrangeSeq), Msg("CR ;", StrangeChar)}, ""},
        {"cr inside group", "g\rp;1;n;\n", ClbGoodRecord, 0, 0, 0, "gp1n", {Msg("g CR", StrangeSeq)}, ""},
        {"thirteen digit uin", "g;1234567890123;n;\n", ClbGoodRecord, 1, 13, 1, "g1234567890123n", {}, ""},
        {"byte order mark", "\xef\xbb\xbfg;1;n;\n", ClbGoodRecord, 4, 1, 1, "\xef\xbb\xbfg1n", {}, ""},
        {"lines ending in cr alone", "a;1;b;\rc;2;d;\r", ClbTooManySeparators, 1, 1, 1, "a1bc", {Msg("c;", TooMany)}, "2;d;\r"},
    };
    return cases;
}

class ClbReaderTest : public HostTest {};

TEST_F(ClbReaderTest, CasesTable)
{
    for (const ReaderCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        devhost::DesktopReset();
        ResetLineProblems();
        HANDLE file = OpenForReading(WriteTemp("line.clb", c.input));
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ClbRecord record;
        memset(&record, 0xcc, sizeof record);
        int result = ReadClbLine(&record, file, 7);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(record.groupLength, c.groupLength);
        EXPECT_EQ(record.uinLength, c.uinLength);
        EXPECT_EQ(record.nickLength, c.nickLength);
        // Calls that store no character leave text untouched, without even a NUL, so it must not
        // be read as a string after them.
        if (c.text.empty()) {
            EXPECT_EQ(static_cast<unsigned char>(record.text[0]), 0xcc) << "nothing was to be stored";
        } else {
            EXPECT_EQ(std::string(record.text, strnlen(record.text, ClbTextSize)), c.text);
            // With grp123nick the NUL is at index 10, and index 11 must still be 0xcc.
            EXPECT_EQ(static_cast<unsigned char>(record.text[c.text.size() + 1]), 0xcc) << "written past the NUL";
        }
        EXPECT_EQ(Boxes(), c.boxes);
        // This overload takes no more from the file than it uses, so the handle itself stands at
        // the next unread character and no buffer has to be counted in.
        EXPECT_EQ(RestOfFile(file), c.rest);
        CloseHandle(file);
    }
}

TEST_F(ClbReaderTest, EveryBoxIsModalOkWithoutOwner)
{
    // The empty UIN gives a warning and then the refusal at n, so both sorts of box are looked at.
    HANDLE file = OpenForReading(WriteTemp("a.clb", "grp;;nick;\n"));
    ClbRecord record;
    ReadClbLine(&record, file, 1);
    CloseHandle(file);
    // Without this count the loop below would pass with no boxes at all.
    ASSERT_EQ(devhost::BoxesSeen().size(), 2u);
    for (const auto& box : devhost::BoxesSeen()) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    }
}

TEST_F(ClbReaderTest, FiveHundredCharactersFitTheFiveHundredFirstDoesNot)
{
    // Separators are not counted: 250 + 1 + 249 = 500 fits, 250 + 1 + 250 = 501 does not. In the
    // third row 497 + 1 + 1 and the x make 500 and y is the 501st, so text after the third
    // separator counts too.
    struct {
        const char* name;
        std::string line;
        int result;
        std::string rest;
    } rows[] = {
        {"500 in the fields", std::string(250, 'g') + ";1;" + std::string(249, 'n') + ";\r\n", ClbGoodRecord, ""},
        {"501st in the nickname", std::string(250, 'g') + ";1;" + std::string(250, 'n') + ";\r\n", 'n', ";\r\n"},
        {"501st after the third separator", std::string(497, 'g') + ";1;n;xy\r\n", 'y', "\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        devhost::DesktopReset();
        ResetLineProblems();
        HANDLE file = OpenForReading(WriteTemp("long.clb", row.line));
        ClbRecord record;
        memset(&record, 0xcc, sizeof record);
        EXPECT_EQ(ReadClbLine(&record, file, 3), row.result);
        EXPECT_EQ(strnlen(record.text, ClbTextSize), 500u);
        EXPECT_EQ(record.text[500], '\0');
        EXPECT_EQ(RestOfFile(file), row.rest);
        CloseHandle(file);
        if (row.result != 0) {
            // The caption is worked out from the row: the character just before rest is the 501st,
            // the one before it the last stored. In the third row rest is CR LF and the caption
            // xy.
            EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(1, row.line[row.line.size() - row.rest.size() - 2]) +
                                                        row.line[row.line.size() - row.rest.size() - 1] + "|" +
                                                        TooLong + " on line 3"});
        }
    }
}

TEST_F(ClbReaderTest, SkipRestOfLineStopsAfterLfOrAtTheEnd)
{
    // The separators in abc;; mean nothing here, and the CR does not end the skip: only the LF
    // does.
    HANDLE file = OpenForReading(WriteTemp("s.clb", "abc;;\r\nrest\nlast"));
    SkipRestOfLine(file);
    EXPECT_EQ(RestOfFile(file), "rest\nlast");
    CloseHandle(file);

    file = OpenForReading(WriteTemp("t.clb", "no line end"));
    SkipRestOfLine(file);
    EXPECT_EQ(RestOfFile(file), "");
    CloseHandle(file);
}

TEST_F(ClbReaderTest, NineteenProblemsThenTheNoticeThenSilence)
{
    // 25 is more than ClbShownProblems + 1, so the run goes through all three stages: shown,
    // notice, silence.
    for (int i = 1; i <= 25; ++i)
        ReportLineProblem("Invalid UIN", i, 'a', 'b');
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), static_cast<size_t>(ClbShownProblems) + 1);
    EXPECT_EQ(boxes[0], "ab|Invalid UIN on line 1");
    EXPECT_EQ(boxes[ClbShownProblems - 1], "ab|Invalid UIN on line " + std::to_string(ClbShownProblems));
    EXPECT_EQ(boxes[ClbShownProblems], "Warning|Too many errors, no more error messages will be shown.");
    EXPECT_EQ(LineProblemCount, 25);
    ResetLineProblems();
    ReportLineProblem("Invalid UIN", 30, 'a', 'b');
    EXPECT_EQ(Boxes().back(), "ab|Invalid UIN on line 30");
}

// A box draws a control byte as an empty square: the caption names it.
TEST_F(ClbReaderTest, CaptionShowsControlBytesByName)
{
    // Control bytes and 0x7F are named, LF, CR and TAB by letters and the others here in hex, and
    // a space then parts the two. Two ordinary characters stand together, and high bytes pass
    // unchanged. A NUL ends the caption: as second it leaves the first alone, as first it leaves
    // nothing.
    struct {
        char first, second;
        const char* caption;
    } rows[] = {
        {'e', '\n', "e LF"},
        {'\r', '\n', "CR LF"},
        {'\t', '1', "TAB 1"},
        {'\x1b', '\x7f', "0x1B 0x7F"},
        {'\x01', '\x1f', "0x01 0x1F"},
        {'2', 'a', "2a"},
        {' ', ' ', "  "},
        {'\xe9', '\xff', "\xe9\xff"},
        {'a', '\0', "a"},
        {'\n', '\0', "LF"},
        {'\0', 'b', ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        devhost::DesktopReset();
        ResetLineProblems();
        ReportLineProblem("Invalid UIN", 1, row.first, row.second);
        ASSERT_EQ(devhost::BoxesSeen().size(), 1u);
        EXPECT_EQ(devhost::BoxesSeen()[0].caption, row.caption);
        EXPECT_EQ(devhost::BoxesSeen()[0].text, "Invalid UIN on line 1");
    }
}

// A global, because LineProblemWatcher is set to a plain function that gets nothing of the test's
// own.
std::vector<std::pair<int, LineProblemKind>> watchedReports;

void WatchReport(int lineNumber, LineProblemKind kind)
{
    watchedReports.emplace_back(lineNumber, kind);
}

TEST_F(ClbReaderTest, EveryReportTellsAWatcherItsLineAndWhetherTheLineIsRefusedAlsoPastTheCap)
{
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "g;" + std::to_string(i + 1) + ";;\r\n";            // an empty nickname: a warning
    text += "g;2x;b;\r\n";                                          // line 26: refused
    text += "\r\n";                                                  // 27: a warning, then refused
    text += "g;3;nick;xyz\r\n";                                      // 28: a warning
    HANDLE file = OpenForReading(WriteTemp("watched.clb", text));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    watchedReports.clear();
    LineProblemWatcher = WatchReport;
    ClbRecord record;
    for (int line = 1, result; (result = ReadClbLine(&record, file, line)) != ClbEndOfFile; ++line)
        if (ClbRestOfLineUnread(result))
            SkipRestOfLine(file);
    // The pointer is global; left set, it would go on calling WatchReport in later tests.
    LineProblemWatcher = nullptr;
    CloseHandle(file);

    std::vector<std::pair<int, LineProblemKind>> expected;
    for (int i = 1; i <= 25; ++i)
        expected.emplace_back(i, LineWarning);
    expected.insert(expected.end(), {{26, LineRefused}, {27, LineWarning}, {27, LineRefused}, {28, LineWarning}});
    EXPECT_EQ(watchedReports, expected);
    EXPECT_EQ(Boxes().size(), static_cast<size_t>(ClbShownProblems) + 1);     // those shown and the notice
}

TEST_F(ClbReaderTest, ProblemMessageIsTranslatedAndCutTo255)
{
    host().translations["%s on line %d"] = "Line %d: %s";       // other order of conversions: refused
    // Must have no effect here: the caption of a single report is its two characters.
    host().translations["Warning"] = "Achtung";
    // Message and line number together exceed 255 characters, so only x is left. Had the
    // translation above been used, the text would begin with the line number's part instead.
    ReportLineProblem(std::string(400, 'x').c_str(), 12345, 'a', '\0');
    ASSERT_EQ(devhost::BoxesSeen().size(), 1u);
    EXPECT_EQ(devhost::BoxesSeen()[0].text, std::string(255, 'x'));
    EXPECT_EQ(devhost::BoxesSeen()[0].caption, "a");

    host().translations["%s on line %d"] = "%s in Zeile %d";
    ReportLineProblem("Fehler", 4, 'a', 'b');
    EXPECT_EQ(devhost::BoxesSeen()[1].text, "Fehler in Zeile 4");
}

// Every call of a whole read, as the import makes them: result, lengths,
// stored text and boxes, one line per call.
std::string Transcript(const std::string& path, DWORD capacity)
{
    HANDLE file = OpenForReading(path);
    ClbInput input;
    if (capacity != 0) {
        OpenClbInput(&input, file);
        // Set after OpenClbInput, which sets up the structure and would overwrite it.
        input.capacity = capacity;
    }
    std::string out;
    ClbRecord record;
    // The text is written out even when no call has stored anything, as with an empty file, so it
    // must start defined.
    memset(&record, 0, sizeof record);
    for (int line = 1;; ++line) {
        // Each box thus lands in the line of the call that showed it. The count of reports is left
        // alone: the caller sets it.
        devhost::DesktopReset();
        int result = capacity != 0 ? ReadClbLine(&record, &input, line) : ReadClbLine(&record, file, line);
        out += std::to_string(result) + " " + std::to_string(record.groupLength) + " " +
               std::to_string(record.uinLength) + " " + std::to_string(record.nickLength) + " " +
               std::string(record.text, strnlen(record.text, ClbTextSize));
        for (const auto& box : devhost::BoxesSeen())
            out += " [" + box.caption + "|" + box.text + "]";
        out += "\n";
        if (result == ClbEndOfFile)
            break;
        if (ClbRestOfLineUnread(result)) {
            if (capacity != 0)
                SkipRestOfLine(&input);
            else
                SkipRestOfLine(file);
        }
    }
    CloseHandle(file);
    return out;
}

// The import's buffered reads give what reading the file byte by byte gives,
// whatever the buffer's size and wherever a line crosses its end.
TEST_F(ClbReaderTest, BufferedInputReadsAsTheFileDoes)
{
    // Joined, the cases no longer mean what the table says: one without a line end runs on into
    // the next. That does no harm, as the two ways of reading are only compared with each other.
    std::string all, random;
    for (const ReaderCase& c : Cases())
        if (c.input.compare(0, 3, "\xef\xbb\xbf") != 0)
            all += c.input;
    unsigned seed = 777;
    // Ten characters with the separator and LF listed twice, so each makes up about a fifth of the
    // bytes and lines stay short. The 1 taken off the size keeps out the closing NUL.
    const char alphabet[] = "ab1;;\r\n\n9\xe9";
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The generator's higher bits are used, as its low ones repeat after short runs. The fixed
        // seed gives the same file in each run.
        random.push_back(alphabet[(seed >> 16) % (sizeof alphabet - 1)]);
    }
    // The boxes are compared for the first file, with two buffer sizes; under
    // Wine each costs a window, so the others run with the reports past their cap.
    struct {
        const char* name;
        std::string bytes;
        bool boxes;
    } files[] = {
        {"every case in a row", all, true},
        {"random lines", random, false},
        {"a long line", std::string(40000, 'x') + ";1;n;\n", false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::string path = WriteTemp("same.clb", f.bytes);
        auto startReports = [&] {
            ResetLineProblems();
            // One past the limit, as though the notice had been shown too; at the limit itself the
            // next report would still bring up the notice.
            if (!f.boxes)
                LineProblemCount = ClbShownProblems + 1;
        };
        startReports();
        std::string byByte = Transcript(path, 0);
        for (DWORD capacity : {DWORD{1}, DWORD{2}, DWORD{7}, DWORD{500}, ClbInputSize}) {
            if (f.boxes && capacity != 7 && capacity != ClbInputSize)
                continue;
            SCOPED_TRACE(capacity);
            // Each reading must start from the same count, or the later ones would show fewer
            // boxes than the first.
            startReports();
            EXPECT_EQ(Transcript(path, capacity), byByte);
        }
    }
}

TEST_F(ClbReaderTest, ByteOrderMarkSkippedAtTheStartOnly)
{
    // A transcript line is the result, three lengths and the text. In the first row the mark is
    // gone, so g;1;n; gives 1 1 1. A second mark, or one on a later line, is ordinary text, and
    // its 3 bytes make the group 3 + 1 = 4. Part of a mark is kept as well.
    struct {
        const char* name;
        std::string bytes;
        std::string transcript;
    } rows[] = {
        {"mark", "\xef\xbb\xbfg;1;n;\n", "0 1 1 1 g1n\n2 0 0 0 g1n\n"},
        {"mark only", "\xef\xbb\xbf", "2 0 0 0 \n"},
        {"two bytes of a mark", "\xef\xbbg;1;n;\n", "0 3 1 1 \xef\xbbg1n\n2 0 0 0 \xef\xbbg1n\n"},
        {"short file", "\xef\xbb", "2 0 0 0 \xef\xbb\n"},
        {"mark on the second line", "a;1;b;\n\xef\xbb\xbfg;2;n;\n",
         "0 1 1 1 a1b\n0 4 1 1 \xef\xbb\xbfg2n\n2 0 0 0 \xef\xbb\xbfg2n\n"},
        {"two marks", "\xef\xbb\xbf\xef\xbb\xbfg;1;n;\n", "0 4 1 1 \xef\xbb\xbfg1n\n2 0 0 0 \xef\xbb\xbfg1n\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Transcript(WriteTemp("bom.clb", row.bytes), ClbInputSize), row.transcript);
    }
}

TEST_F(ClbReaderTest, LineNumbersAndTheProblemCountStopAtTheLargestInt)
{
    EXPECT_EQ(NextLineNumber(1), 2);
    EXPECT_EQ(NextLineNumber(INT_MAX - 1), INT_MAX);
    EXPECT_EQ(NextLineNumber(INT_MAX), INT_MAX);

    ReportLineProblem("Invalid UIN", INT_MAX, 'a', 'b');
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ab|Invalid UIN on line 2147483647"});
    // The first of the three reports reaches INT_MAX; the other two must leave it there.
    LineProblemCount = INT_MAX - 1;
    for (int i = 0; i < 3; ++i)
        ReportLineProblem("Invalid UIN", 5, 'a', 'b');
    EXPECT_EQ(LineProblemCount, INT_MAX);
    EXPECT_EQ(Boxes().size(), 1u) << "a count that wrapped would show boxes again";
}

// Whatever a file holds, the reader never stores past text and every call ends.
TEST_F(ClbReaderTest, FilesThatAreNoClbFilesAtAll)
{
    std::string random;
    unsigned seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        random.push_back(static_cast<char>(seed >> 16));
    }
    std::string high;
    for (int i = 0; i < 3000; ++i)
        high.push_back(static_cast<char>(128 + i % 128));
    struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"random bytes", random},
        {"nul bytes", std::string(5000, '\0')},
        {"bytes 128-255", high},
        {"a 10 MB line without a LF", std::string(10 * 1024 * 1024, 'z')},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        HANDLE file = OpenForReading(WriteTemp("junk.bin", f.bytes));
        ClbInput input;                  // as the import reads
        OpenClbInput(&input, file);
        // The guard follows the record in one object, so that writes past the record land in bytes
        // the test can look at.
        struct {
            ClbRecord record;
            unsigned char guard[64];
        } block;
        ClbRecord& record = block.record;
        memset(&block, 0xcc, sizeof block);
        int calls = 0, result;
        do {
            // Cleared for each call, so the length below measures what this call stored and not a
            // longer text left from before.
            memset(record.text, 0, sizeof record.text);
            result = ReadClbLine(&record, &input, ++calls);
            if (ClbRestOfLineUnread(result))
                SkipRestOfLine(&input);
            EXPECT_LE(strnlen(record.text, ClbTextSize), static_cast<size_t>(ClbMaxFieldChars));
            EXPECT_LE(record.groupLength + record.uinLength + record.nickLength, ClbMaxFieldChars);
        } while (result != ClbEndOfFile && calls < 1000000);
        // Tells the true end of the file from a loop broken off at the 1000000th call.
        EXPECT_EQ(result, ClbEndOfFile);
        for (unsigned char g : block.guard)
            ASSERT_EQ(g, 0xcc) << "written past text";
        CloseHandle(file);
        ResetLineProblems();
        devhost::DesktopReset();
    }
}

}  // namespace
