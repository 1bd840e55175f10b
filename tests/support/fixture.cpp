// The common test fixture and file helpers.
#include "tests/support/fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "export/target.h"
#include "host/files.h"
#include "host/names.h"
#include "tests/support/langpack_template.h"

namespace testing_support {

// The loop ends only when create_directory reports that it made the folder. A number already taken
// returns false and another is drawn, so two test processes cannot end up in one folder. Any other
// failure throws instead of looping. The path keeps '/' separators, and TempPath converts the
// joined result.
std::string MakeTempFolder()
{
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("quorbel-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate))
            return candidate.generic_string();
    }
}

void RemoveTree(const std::string& folder)
{
    // With an error code nothing is thrown, so a folder that cannot be deleted does not fail the
    // test that used it.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps line ends as given. On Windows, text mode would turn "\r\n" into "\r\r\n",
    // which the tests treat as a different line end.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives "", just as an empty one does.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Natively the path itself. On Windows (Wine) the separators become
// backslashes, which the common file dialogs insist on (they refuse '/' in a
// typed name), and a Unix absolute path ("/usr/...", e.g. QUORBEL_SOURCE_DIR)
// becomes the same path on drive Z:, Wine's view of the Unix root.
std::string PlatformPath(const std::string& path)
{
    if (std::filesystem::path::preferred_separator == '/')
        return path;
    std::string windows = path;
    if (windows.size() >= 2 && windows[0] == '/' && windows[1] != '/')
        windows = "Z:" + windows;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

std::vector<std::string> ExportNewFileNamesOf(const std::string& target)
{
    char full[ExportTargetSize];
    char* filePart = nullptr;
    DWORD length = RealFullPath(target.c_str(), full, sizeof full, &filePart);
    // A failed expectation does not leave the function, so the loop tests filePart again; a target
    // without a file name then gives an empty list.
    EXPECT_TRUE(length > 0 && length < sizeof full && filePart != nullptr) << target;
    std::vector<std::string> names;
    for (int n = 0; n < ExportNewFileNames && filePart != nullptr; ++n) {
        char name[ExportNewFileSize];
        EXPECT_TRUE(ExportNewFileName(full, filePart, n, name, sizeof name));
        names.push_back(name);
    }
    return names;
}

HANDLE HoldAsNewFile(const std::string& path)
{
    // Sharing for reading only lets others read the file but not write or delete it while the
    // handle is open. The path is used as given, so it must already be in the platform's form, as
    // TempPath returns it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    return h;
}

HANDLE OpenForReading(const std::string& path)
{
    // Share mode 0 asks for sole use of the file. A failed open is returned as
    // INVALID_HANDLE_VALUE, for the caller to check.
    return CreateFileA(PlatformPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string RestOfFile(HANDLE file)
{
    std::string rest;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        // A successful read of 0 bytes is the end of the file. A failed read also ends the loop,
        // so the two look alike to the caller. The handle stays open.
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr) || got == 0)
            return rest;
        rest.append(buffer, got);
    }
}

}  // namespace testing_support

void HostTest::SetUp()
{
    StartAgain();
    folder_ = testing_support::MakeTempFolder();
}

void HostTest::ResetHost()
{
    // The link is taken anew after each reset. Boxes shown before this call still appear in
    // Boxes().
    host().Reset();
    HostLink = host().Link();
}

void HostTest::StartAgain()
{
    host().Reset();
    devhost::DesktopReset();
    HostLink = host().Link();
    ResetLineProblems();
}

void HostTest::TearDown()
{
    // These checks are expectations, not assertions, so a failure still lets the temporary folder
    // be removed below.
    EXPECT_EQ(host().OutstandingTexts(), 0) << "a text value was not released";
    EXPECT_EQ(host().BadFrees(), 0) << "a text value was released that the host did not hand out";
    // Whatever a test made the plug-in show, a translator must be able to translate.
    if (!host().textsLookedUp.empty()) {
        std::string problem;
        const std::set<std::string>& listed = testing_support::LangpackTemplateTexts(&problem);
        EXPECT_EQ(problem, "");
        for (const std::string& text : host().textsLookedUp)
            EXPECT_EQ(listed.count(text), 1u) << "the plug-in translated \"" << text
                                              << "\", which the translation template lacks";
    }
    testing_support::RemoveTree(folder_);
}

std::string HostTest::WriteTemp(const std::string& name, const std::string& bytes)
{
    std::string path = TempPath(name);
    testing_support::WriteFileBytes(path, bytes);
    return path;
}

HANDLE HostTest::Icq(DWORD uin, const std::string& nick, const char* group)
{
    // A null group leaves the setting out, while "" stores an empty one.
    HANDLE c = host().AddContact();
    host().SetDword(c, "ICQ", "UIN", uin);
    host().SetText(c, "Protocol", "p", "ICQ");
    host().SetText(c, "CList", "MyHandle", nick);
    if (group != nullptr)
        host().SetText(c, "CList", "Group", group);
    return c;
}

std::string HostTest::Text(HANDLE contact, const char* module, const char* setting)
{
    auto v = host().Find(contact, module, setting);
    return !v ? "(missing)" : v->text;
}

std::string HostTest::Stored(const char* setting)
{
    return Text(nullptr, ModuleName, setting);
}

DWORD HostTest::Uin(HANDLE contact)
{
    // A stored UIN of 0 cannot be told from a missing one here.
    auto v = host().Find(contact, "ICQ", "UIN");
    return !v ? 0 : v->number;
}

int HostTest::SettingsInModule(HANDLE contact, const char* module)
{
    int count = 0;
    host().ForEachSetting(contact, [&](const devhost::SettingView& v) { count += strcmp(v.module, module) == 0; });
    return count;
}

std::vector<std::string> HostTest::Boxes() const
{
    std::vector<std::string> all;
    // A box with an owner is the platform's own, such as a file dialog's
    // question before it replaces a file; the plug-in's boxes have none.
    for (const auto& b : devhost::BoxesSeen())
        if (b.owner == nullptr)
            all.push_back(b.caption + "|" + b.text);
    return all;
}
