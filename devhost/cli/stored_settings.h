// What a run keeps of the plug-in's own bookkeeping. On the messenger's
// profile a command stores only what it is for: an import or an add its
// contacts and groups, not the paths the plug-in remembers nor its
// uninstaller entry (the messenger's save dialog would offer a Linux path);
// only the options command writes the plug-in's settings there. On any
// profile, a path that the command line made itself (standard input or
// output spooled to a file) is never remembered.
#pragma once

#include <string>
#include <vector>

#include "devhost/core/host.h"

namespace quorbel_cli {

class StoredSettings : public devhost::Persistence {
public:
    // store gets what passes; pluginSettings: the plug-in's own settings
    // pass; madePaths: the files the command line made for this run.
    StoredSettings(devhost::Persistence* store, bool pluginSettings, std::vector<std::string> madePaths)
        : store_(store), pluginSettings_(pluginSettings), madePaths_(std::move(madePaths))
    {
    }

    void ContactAdded(DWORD id) override { store_->ContactAdded(id); }
    void SettingWritten(DWORD id, const char* module, const char* setting, const devhost::Value& value) override;
    void SafetyMode(int on) override { store_->SafetyMode(on); }

private:
    devhost::Persistence* store_;
    bool pluginSettings_;
    std::vector<std::string> madePaths_;
};

}  // namespace quorbel_cli
