// The stand-in's group list: its stored form in the null contact's
// "CListGroups" settings, and the contact list's group and rebuild services.
#include "devhost/core/host.h"

#include "host/names.h"

namespace devhost {

namespace {

// Group n (from 0) is the null contact's text setting "n" of this module: a
// flags byte, then the full name, its levels parted by backslashes.
constexpr char NewGroupFlags = '\x01';   // how AddGroup stores a group: expanded

std::string GroupKey(size_t n) { return std::to_string(n); }

// The full name of a stored entry, without its flags byte.
std::string GroupName(const Value& v) { return v.text.empty() ? std::string() : v.text.substr(1); }

Host& H() { return Host::Get(); }

INT_PTR BeginRebuild(WPARAM, LPARAM)
{
    ++H().rebuildBegins;
    H().rebuildOrder.push_back("begin");
    return 0;
}

INT_PTR EndRebuild(WPARAM, LPARAM)
{
    ++H().rebuildEnds;
    H().rebuildOrder.push_back("end");
    return 0;
}

INT_PTR GroupGetName2(WPARAM w, LPARAM) { return H().GroupGetName2Service(w); }

}  // namespace

void Host::CreateGroupServices()
{
    CreateService(SvcListBeginRebuild, BeginRebuild);
    CreateService(SvcListEndRebuild, EndRebuild);
    CreateService(SvcGroupGetName2, GroupGetName2);
}

void Host::AddGroup(const std::string& name)
{
    size_t n = Groups().size();
    while (Find(nullptr, GroupsModule, GroupKey(n).c_str()))
        ++n;
    SetText(nullptr, GroupsModule, GroupKey(n).c_str(), NewGroupFlags + name);
}

std::vector<std::string> Host::Groups() const
{
    std::vector<std::string> names;
    for (size_t i = 0;; ++i) {
        auto v = Find(nullptr, GroupsModule, GroupKey(i).c_str());
        if (!v)
            return names;
        names.push_back(GroupName(*v));
    }
}

INT_PTR Host::GroupGetName2Service(WPARAM w)
{
    if (w < 1)
        return 0;
    auto v = Find(nullptr, GroupsModule, GroupKey(w - 1).c_str());
    if (!v)
        return 0;
    groupName_ = GroupName(*v);
    return reinterpret_cast<INT_PTR>(groupName_.c_str());
}

}  // namespace devhost
