// The line writer's table of cases: every kind of contact with the CLB or CDB
// line it is written as, and the settings that make it so.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "devhost/core/host.h"
#include "export/writer.h"

namespace testing_support {

struct LineCase {
    const char* name;
    int format = -1;                      // "FormatGSICQ": -1 missing
    int icqStyle = -1;                    // "IcqStyleBr"
    int incHidden = -1;                   // "IncHiddenContacts"
    std::optional<BYTE> hidden;           // "CList"/"Hidden"
    std::optional<DWORD> uin;
    std::optional<std::string> jid;
    std::optional<std::string> group;
    std::optional<std::string> nick;      // the display name
    std::optional<WORD> apparentMode;
    std::vector<std::string> groupList;   // "CListGroups" entries with their flags
    int result = LineWritten;
    std::string line;
};

// Every row, in the order the table has always had.
std::vector<LineCase> LineCases();

// Puts row's settings and its one contact into host; returns the contact.
HANDLE ArrangeLineCase(devhost::Host& host, const LineCase& row);

}  // namespace testing_support
