// A path that the command line made itself for a run (standard input or
// output spooled to a file) is nobody's file: the plug-in's remembering it
// is never stored, whatever the profile. What else of the plug-in's writes
// a profile keeps, its store decides.
#pragma once

#include <string>
#include <vector>

#include "devhost/core/host.h"

namespace quorbel_cli {

class MadePaths : public devhost::Persistence {
public:
    // store gets what passes; madePaths: the files the command line made for this run.
    MadePaths(devhost::Persistence* store, std::vector<std::string> madePaths)
        : store_(store), madePaths_(std::move(madePaths))
    {
    }

    void ContactAdded(DWORD id) override { store_->ContactAdded(id); }
    void SettingWritten(DWORD id, const char* module, const char* setting, const devhost::Value& value) override;
    void SafetyMode(int on) override { store_->SafetyMode(on); }

private:
    devhost::Persistence* store_;
    std::vector<std::string> madePaths_;
};

}  // namespace quorbel_cli
