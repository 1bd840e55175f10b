// What the line writer reads of its settings for each line: the format once,
// and again for the next line.
#include "export/writer.h"

#include <cstring>

#include "host/names.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"

using testing_support::ReadFileBytes;

namespace {

// Counts how often the line writer asks for its format setting, by registering a function in place
// of the host's settings service and forwarding each request to the host. The service is a plain
// function with no context argument, so this file-scope counter is how it reports to the tests.
// SetUp clears it, and the table test clears it again before each line.
int FormatReads = 0;

// "DB/Contact/GetSetting" as the host gives it, counting the reads of "FormatGSICQ".
INT_PTR CountingGetSetting(WPARAM wParam, LPARAM lParam)
{
    const auto* request = reinterpret_cast<const DBCONTACTGETSETTING*>(lParam);
    // A zero wParam asks for a setting of no contact, so a contact's own setting of the same name
    // is not counted. Both names are compared by content, since the caller's strings may lie at
    // other addresses.
    if (wParam == 0 && strcmp(request->module, ModuleName) == 0 && strcmp(request->setting, FormatGsicqSetting) == 0)
        ++FormatReads;
    // The host answers each request, counted or not, so the writer sees real values and the count
    // of outstanding texts stays meaningful.
    return devhost::Host::Get().GetSettingService(wParam, lParam);
}

class WriterReadsTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        FormatReads = 0;
        host().CreateService(SvcGetSetting, CountingGetSetting);
    }
};

TEST_F(WriterReadsTest, TheFormatIsReadOncePerLine)
{
    struct {
        const char* name;
        int format;                  // -1: missing
        bool uin, jid, group;
        int result;
    } rows[] = {
        {"cdb, an ICQ contact in a group", -1, true, false, true, LineWritten},
        {"cdb, an ICQ contact without a group", 1, true, false, false, LineWritten},
        {"cdb, a JABBER contact", 1, false, true, true, LineWritten},
        {"clb, an ICQ contact without a group", 0, true, false, false, LineWritten},
        {"clb, a JABBER contact", 0, false, true, false, LineNoIdentifier},
        {"cdb, no identifier", -1, false, false, true, LineNoIdentifier},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetHost();
        // The counting service is registered again for each row, after the reset and before the
        // writer runs.
        host().CreateService(SvcGetSetting, CountingGetSetting);
        host().AddGroup("Friends");
        // With -1 the setting stays absent; the first row shows that the writer then makes a CDB
        // line.
        if (row.format >= 0)
            host().SetByte(nullptr, ModuleName, FormatGsicqSetting, static_cast<BYTE>(row.format));
        HANDLE contact = host().AddContact();
        if (row.uin)
            host().SetDword(contact, IcqModule, UinSetting, 42);
        if (row.jid)
            host().SetText(contact, JabberModule, JidSetting, "ann@example.org");
        if (row.group)
            host().SetText(contact, ClistModule, GroupSetting, "Friends");
        // The first three letters of the row name, "cdb" or "clb", give a short file name. Rows
        // may share a file because CREATE_ALWAYS empties it.
        std::string path = TempPath(std::string(row.name).substr(0, 3) + ".txt");
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Cleared after the arranging, so that only reads made by this one call count.
        FormatReads = 0;
        EXPECT_EQ(WriteContactLine(contact, file), row.result);
        CloseHandle(file);
        // One read is expected for refused lines too, such as the JABBER contact in CLB format.
        EXPECT_EQ(FormatReads, 1);
        EXPECT_EQ(host().OutstandingTexts(), 0);
    }
}

TEST_F(WriterReadsTest, AFormatChangedBetweenTwoLinesTakesEffectAtTheNext)
{
    HANDLE contact = host().AddContact();
    // 2^31 is the smallest value that prints differently as signed and unsigned 32-bit, so the two
    // lines also show which format was used.
    host().SetDword(contact, IcqModule, UinSetting, 0x80000000u);
    std::string path = TempPath("two.txt");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WriteContactLine(contact, file), LineWritten);
    host().SetByte(nullptr, ModuleName, FormatGsicqSetting, 0);
    EXPECT_EQ(WriteContactLine(contact, file), LineWritten);
    CloseHandle(file);
    // The counter is not cleared between the lines, so this is one read for each of the two.
    EXPECT_EQ(FormatReads, 2);
    EXPECT_EQ(ReadFileBytes(path), ";-2147483648;Unknown;1;0;0;ICQ;\r\nGeneral;2147483648;Unknown;\r\n")
        << "signed in a CDB line, unsigned in a CLB line";
}

}  // namespace
