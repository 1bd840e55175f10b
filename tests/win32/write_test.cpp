// WriteFile on a device that takes nothing reports a short count, on both
// builds: the real call under Wine, win32/ natively.
#include <cstring>

#include "tests/support/fixture.h"
#include "tests/support/full_device.h"

namespace {

TEST(Win32WriteTest, WriteToFullDeviceFallsShort)
{
    // As an export opens its file, and as a plain open.
    struct {
        const char* name;
        DWORD creation;
    } rows[] = {{"CREATE_ALWAYS", CREATE_ALWAYS}, {"OPEN_EXISTING", OPEN_EXISTING}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HANDLE file = CreateFileA(testing_support::FullDevicePath(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  row.creation, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << testing_support::FullDevicePath();
        ASSERT_NE(file, nullptr);
        const char line[] = "group;123456;nick;\r\n";
        const DWORD asked = static_cast<DWORD>(strlen(line));
        DWORD written = asked + 1;
        BOOL ok = WriteFile(file, line, asked, &written, nullptr);
        EXPECT_LT(written, asked);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(CloseHandle(file));
    }
}

}  // namespace
