// The write calls the line writer makes, counted through the native layer's
// table of file calls: one call per line, holding the whole line, and none
// for a line that is not written.
#include "export/writer.h"

#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/line_cases.h"
#include "win32/file_calls.h"

using testing_support::ArrangeLineCase;
using testing_support::LineCase;
using testing_support::LineCases;

namespace {

// Every write call's bytes while a test runs; the calls themselves go through.
struct WriteLog {
    std::vector<std::string> calls;
    bool halve = false;                  // each call writes only half its bytes
} Log;

BOOL LoggedWrite(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* overlapped)
{
    Log.calls.emplace_back(static_cast<const char*>(buffer), toWrite);
    return PosixFileCalls.writeFile(file, buffer, Log.halve ? toWrite / 2 : toWrite, written, overlapped);
}

class ExportWriterCallsTest : public HostTest {
public:
    void SetUp() override
    {
        HostTest::SetUp();
        Log = WriteLog{};
        NativeFileCalls.writeFile = LoggedWrite;
    }
    void TearDown() override
    {
        NativeFileCalls = PosixFileCalls;
        HostTest::TearDown();
    }
    HANDLE Create(const std::string& path)
    {
        return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

TEST_F(ExportWriterCallsTest, OneWriteCallPerLineAndNoneForALineNotWritten)
{
    for (const LineCase& row : LineCases()) {
        SCOPED_TRACE(row.name);
        ResetHost();
        HANDLE contact = ArrangeLineCase(host(), row);
        HANDLE file = Create(TempPath("out.txt"));
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        Log.calls.clear();
        EXPECT_EQ(WriteContactLine(contact, file), row.result);
        CloseHandle(file);
        if (row.line.empty())
            EXPECT_EQ(Log.calls, std::vector<std::string>{});
        else
            EXPECT_EQ(Log.calls, std::vector<std::string>{row.line});
    }
}

// A short write is a failed line; the rest is not written by a second call.
TEST_F(ExportWriterCallsTest, AShortWriteIsNotRetried)
{
    HANDLE contact = Icq(5, "n");
    std::string path = TempPath("out.txt");
    HANDLE file = Create(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    Log.halve = true;
    EXPECT_EQ(WriteContactLine(contact, file), LineWriteFailed);
    CloseHandle(file);
    EXPECT_EQ(Log.calls, std::vector<std::string>{";5;n;1;0;0;ICQ;\r\n"});
    EXPECT_EQ(testing_support::ReadFileBytes(path), ";5;n;1;0");
}

}  // namespace
