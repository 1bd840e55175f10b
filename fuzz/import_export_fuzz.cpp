// libFuzzer target: any bytes imported through the stand-in host as a CLB
// file (reader, driver, contact and group creation), the database checked,
// exported as CLB, that export imported into an empty host and exported
// again, and so on. The host gives a group's newest contact first, so each
// round turns the contacts of a group round: two rounds in a row must give
// the same lines, and every second round the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "devhost/desktop/desktop.h"
#include "devhost/core/host.h"
#include "export/export.h"
#include "fuzz/fuzz_files.h"
#include "host/link.h"
#include "host/names.h"
#include "import/import.h"

namespace {

devhost::Host& H() { return devhost::Host::Get(); }

void FreshHost()
{
    H().Reset();
    devhost::DesktopReset();
    HostLink = H().Link();
}

// Every contact an ICQ contact with a UIN of 1 to 2^32-1, or a Jabber
// contact (of a CDB list) with a JID, and, when it has a group, a group that
// the host's group list holds; no text left unreleased.
void CheckDatabase()
{
    std::vector<std::string> groups = H().Groups();
    std::set<std::string> known(groups.begin(), groups.end());
    for (HANDLE c : H().Contacts()) {
        auto uin = H().Find(c, "ICQ", "UIN");
        auto protocol = H().Find(c, "Protocol", "p");
        auto jid = H().Find(c, "JABBER", "jid");
        bool icq = uin && uin->type == DbvtDword && uin->number != 0;
        bool jabber = !uin && protocol && protocol->text == "JABBER" && jid && jid->type == DbvtText && !jid->text.empty();
        if (!icq && !jabber)
            abort();
        auto group = H().Find(c, "CList", "Group");
        if (group.has_value() && (group->type != DbvtText || known.count(group->text) == 0))
            abort();
    }
    if (H().OutstandingTexts() != 0 || H().BadFrees() != 0)
        abort();
}

// Imports path into the host as it stands, at start-up, and checks the result.
void Import(const std::string& path)
{
    H().SetText(nullptr, ModuleName, "ClbPath", path);
    ImportContacts(1);
    CheckDatabase();
}

std::string Export(const std::string& path)
{
    H().SetByte(nullptr, ModuleName, "FormatGSICQ", 0);
    H().SetText(nullptr, ModuleName, "ExportPath", path);
    ExportContacts(1);
    if (H().OutstandingTexts() != 0)
        abort();
    return fuzz_files::ReadBytes(path);
}

// The lines of an export, in any order.
std::multiset<std::string> Lines(const std::string& bytes)
{
    std::multiset<std::string> all;
    for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
        end = bytes.find('\n', start);
        all.insert(bytes.substr(start, end - start));
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = fuzz_files::PathOf("input.clb");
    static const std::string first = fuzz_files::PathOf("first.clb");
    static const std::string second = fuzz_files::PathOf("second.clb");
    FreshHost();
    fuzz_files::WriteBytes(input, data, size);
    Import(input);
    std::string once = Export(first);

    FreshHost();
    Import(first);
    std::string twice = Export(second);
    if (Lines(twice) != Lines(once)) {
        fprintf(stderr, "first export:\n%s\nsecond export:\n%s\n", once.c_str(), twice.c_str());
        abort();
    }

    FreshHost();
    Import(second);
    std::string thrice = Export(first);
    if (thrice != once) {
        fprintf(stderr, "first export:\n%s\nthird export:\n%s\n", once.c_str(), thrice.c_str());
        abort();
    }
    return 0;
}
