// What every test starts from: an empty stand-in host linked to the plug-in,
// a fresh scripted desktop, and a temporary folder for files.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clb/reader.h"
#include "devhost/desktop/desktop.h"
#include "devhost/core/host.h"
#include "host/link.h"

namespace testing_support {

// A folder of its own for each test, removed afterwards.
std::string MakeTempFolder();
void RemoveTree(const std::string& folder);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// A path as the platform's file calls want it (a Windows path under Wine).
std::string PlatformPath(const std::string& path);

// Opens path for reading as the import does.
HANDLE OpenForReading(const std::string& path);
// What is left to read through the handle: where the last call stopped.
std::string RestOfFile(HANDLE file);

// The names the export's new file for target may take, in the order it tries them.
std::vector<std::string> ExportNewFileNamesOf(const std::string& target);
// Opens path (created anew) as an export that runs now holds its new file;
// the caller closes the handle.
HANDLE HoldAsNewFile(const std::string& path);

}  // namespace testing_support

class HostTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    devhost::Host& host() { return devhost::Host::Get(); }
    // An empty host linked to the plug-in again, for the next row of a table;
    // the desktop's record and script stay.
    void ResetHost();
    // Everything SetUp starts from again but the folder: the host, the
    // desktop and the count of line problems.
    void StartAgain();
    // A path in the test's folder, in the platform's own form.
    std::string TempPath(const std::string& name) const { return testing_support::PlatformPath(folder_ + "/" + name); }
    std::string WriteTemp(const std::string& name, const std::string& bytes);
    // Every message box of the plug-in shown so far, as "caption|text".
    std::vector<std::string> Boxes() const;

    // A contact as the import makes one: its UIN, protocol, nickname and, if
    // given, its group.
    HANDLE Icq(DWORD uin, const std::string& nick, const char* group = nullptr);
    // A contact's text setting, "(missing)" when there is none.
    std::string Text(HANDLE contact, const char* module, const char* setting);
    // The plug-in's own text setting, "(missing)" when there is none.
    std::string Stored(const char* setting);
    // A contact's UIN, 0 when it has none.
    DWORD Uin(HANDLE contact);
    // How many settings of the module the contact (null: the global settings) holds.
    int SettingsInModule(HANDLE contact, const char* module);

    std::string folder_;
};
