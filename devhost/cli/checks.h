// What is checked before a command runs: the files it reads and writes, as
// the plug-in's file dialogs would take them, and the profile's own files,
// which no command may write over.
#pragma once

#include <string>
#include <vector>

#include "devhost/cli/request.h"
#include "devhost/core/host.h"
#include "host/sizes.h"

namespace quorbel_cli {

// What the file dialog's buffer holds, without the NUL.
constexpr size_t MaxDialogPathChars = ChooserPathSize - 1;

// path made absolute and normal; path itself when that fails.
std::string Absolute(const std::string& path);

// Whether path can be imported; why not in why.
bool CheckClbFile(const std::string& path, std::string* why);
// Whether an export can create path; why not in why.
bool CheckExportTarget(const std::string& path, std::string* why);

// The files of import, export and convert, before the profile is looked at:
// each returns the exit status when the command cannot run, -1 when it can.
int CheckImportFile(const Request& r);
int CheckExportFile(const Request& r);
int CheckConvertFiles(const Request& r);

// A file of export, convert or options (its ExportPath) that is one of the
// profile's files at profilePath: each says so and returns the exit status,
// or returns -1 when there is none.
int RefuseExportOverProfile(const std::string& profilePath, const Request& r);
int RefuseConvertOverProfile(const std::string& profilePath, const Request& r);
int RefuseExportPathOverProfile(const std::string& profilePath, const Request& r);

// Warns when the CLB file of an import or a conversion starts with a UTF-8
// byte-order mark while the run's code page codePage is another.
void WarnOfUtf8Clb(const Request& r, int codePage);

// A start-up run kept from running at this start only: its switch, and the
// value to put back in memory once the start is over.
struct HeldBack {
    const char* switchName;
    devhost::Value value;
};

// Whether path is written as on Windows: a drive letter, or backslashes.
bool IsWindowsPath(const std::string& path);

// Warns about start-up runs that the plug-in would skip without a word, and
// holds back the ones that would harm the profile: an export over one of
// its files, an import into a profile that cannot be written. Returns false
// when one of them cannot run.
bool CheckStartupRuns(devhost::Host& host, const std::string& profilePath, bool readOnly,
                      std::vector<HeldBack>* held);

// Holds back both start-up runs, for a command that is no start.
void HoldBackStartupRuns(devhost::Host& host, std::vector<HeldBack>* held);

}  // namespace quorbel_cli
