// A profile that lives in the host's memory for one run and is kept
// nowhere: for a conversion, which has a profile of its own, and for a run
// where the user has no profile yet and none is to be made. It starts empty,
// keeps its code page among its settings as a quorbel profile does, and
// every write succeeds, since none goes anywhere.
#pragma once

#include <string>

#include "devhost/profile/profile_store.h"

namespace devhost::profile {

class MemoryStore : public ProfileStore {
public:
    // Leaves host empty, as the caller has just reset it.
    bool LoadInto(Host& host, std::string* error) override;

    bool TextsCodePage(const Host& host, int* cp, std::string* error) const override;
    CodePageChange ChangeCodePage(Host& host, int to, bool force, SettingFilter fileNames) override;
    bool ReadOnly() const override { return false; }

    void ContactAdded(DWORD) override {}
    void SettingWritten(DWORD, const char*, const char*, const Value&) override {}
    void SafetyMode(int) override {}

    bool Failed() const override { return false; }
    const std::string& Failure() const override { return failure_; }
    bool Close() override { return true; }

private:
    std::string failure_;        // always empty
};

}  // namespace devhost::profile
