// The command line's own files, kept out of the profile.
#include "devhost/cli/made_paths.h"

#include <algorithm>
#include <cstring>

#include "host/names.h"

namespace quorbel_cli {

void MadePaths::SettingWritten(DWORD id, const char* module, const char* setting, const devhost::Value& value)
{
    const bool own = id == 0 && (strcmp(module, ModuleName) == 0 || strcmp(module, UninstallModule) == 0);
    if (own && value.type == DbvtText &&
        std::find(madePaths_.begin(), madePaths_.end(), value.text) != madePaths_.end())
        return;
    store_->SettingWritten(id, module, setting, value);
}

}  // namespace quorbel_cli
