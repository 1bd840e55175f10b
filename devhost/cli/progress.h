// How far an import has read its file, on a terminal: the percentage of its
// bytes on standard error, a few times a second, erased at the end.
#pragma once

#include <string>

namespace quorbel_cli {

// Watches the plug-in's reads of the file at path for as long as it lives,
// when shown is true and standard error is a terminal.
class ImportProgress {
public:
    ImportProgress(const std::string& path, bool shown);
    ~ImportProgress();
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

private:
    bool watching_ = false;
};

// Erases the progress line, if one is shown, before other output; the next
// update draws it again.
void ClearProgressLine();

}  // namespace quorbel_cli
