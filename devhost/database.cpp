// The stand-in's contact database: contacts and their settings, the null
// contact's global settings, and the database services the plug-in calls.
#include "devhost/host.h"

#include <cstring>

#include "host/names.h"

namespace devhost {

namespace {

Host& H() { return Host::Get(); }

INT_PTR GetSetting(WPARAM w, LPARAM l) { return H().GetSettingService(w, l); }
INT_PTR FreeVariant(WPARAM, LPARAM l) { return H().FreeVariantService(l); }
INT_PTR WriteSettingSvc(WPARAM w, LPARAM l) { return H().WriteSettingService(w, l); }

INT_PTR FindFirst(WPARAM, LPARAM) { return H().FindFirstService(); }

INT_PTR FindNext(WPARAM w, LPARAM) { return H().FindNextService(w); }

INT_PTR AddContactSvc(WPARAM, LPARAM)
{
    // Refused before anything is added, so neither the contacts nor persistence_ change.
    if (H().refuseAdd)
        return 0;
    return reinterpret_cast<INT_PTR>(H().AddContact());
}

INT_PTR GetCount(WPARAM, LPARAM) { return H().ContactCount(); }

INT_PTR SetSafetyMode(WPARAM w, LPARAM)
{
    H().SafetyModeService(w);
    return 0;
}

}  // namespace

void Host::CreateDatabaseServices()
{
    CreateService(SvcGetSetting, GetSetting);
    CreateService(SvcFreeVariant, FreeVariant);
    CreateService(SvcWriteSetting, WriteSettingSvc);
    CreateService(SvcFindFirst, FindFirst);
    CreateService(SvcFindNext, FindNext);
    CreateService(SvcAddContact, AddContactSvc);
    CreateService(SvcGetCount, GetCount);
    CreateService(SvcSetSafetyMode, SetSafetyMode);
}

HANDLE Host::AddContact()
{
    return AddContactWithId(nextId_);
}

// The id must be new: index_ holds one position per id, so a repeated id would leave the earlier
// contact out of reach by handle. After adding id 7, nextId_ is at least 8, which keeps AddContact
// clear of ids given explicitly.
HANDLE Host::AddContactWithId(DWORD id)
{
    // The size before push_back is the position the new contact is about to take.
    index_[id] = contacts_.size();
    contacts_.push_back(Contact{id, {}});
    if (id >= nextId_)
        nextId_ = id + 1;
    if (persistence_ != nullptr)
        persistence_->ContactAdded(id);
    return HandleOf(id);
}

std::vector<HANDLE> Host::Contacts() const
{
    std::vector<HANDLE> all;
    all.reserve(contacts_.size());
    for (const Contact& c : contacts_)
        all.push_back(HandleOf(c.id));
    return all;
}

Host::Contact* Host::ContactOf(HANDLE h)
{
    auto it = index_.find(IdOf(h));
    return it == index_.end() ? nullptr : &contacts_[it->second];
}

const Host::Contact* Host::ContactOf(HANDLE h) const
{
    auto it = index_.find(IdOf(h));
    return it == index_.end() ? nullptr : &contacts_[it->second];
}

Settings& Host::SettingsFor(HANDLE h)
{
    // Null means the global settings, so it is tested before the handle is looked up as a contact.
    if (h == nullptr)
        return global_;
    Contact* c = ContactOf(h);
    // A reference must be returned even for an unknown contact. This spare map is emptied at each
    // such call, so nothing written to it is read back later. Set and Find check the handle first
    // and don't get here.
    static Settings nowhere;
    if (c == nullptr) {
        nowhere.clear();
        return nowhere;
    }
    return c->settings;
}

const Settings& Host::SettingsOf(HANDLE h) const
{
    // Shares the lookup with the writable version. The cast changes no stored setting, as
    // SettingsFor touches only its spare map, and the caller gets the result as const.
    return const_cast<Host*>(this)->SettingsFor(h);
}

void Host::Set(HANDLE contact, const char* module, const char* setting, const Value& value, bool notify)
{
    // A write to an unknown contact is dropped without a word, and persistence_ isn't told.
    if (contact != nullptr && ContactOf(contact) == nullptr)
        return;
    Settings& s = SettingsFor(contact);
    auto m = s.find(module);
    if (m == s.end())
        m = s.emplace(module, ModuleSettings{}).first;
    // Replaces any earlier value whole, its type included, so a byte can become a text.
    m->second[setting] = value;
    if (notify && persistence_ != nullptr)
        persistence_->SettingWritten(IdOf(contact), module, setting, value);
}

void Host::SetByte(HANDLE c, const char* m, const char* s, BYTE v) { Set(c, m, s, Value{DbvtByte, v, {}}); }
void Host::SetWord(HANDLE c, const char* m, const char* s, WORD v) { Set(c, m, s, Value{DbvtWord, v, {}}); }
void Host::SetDword(HANDLE c, const char* m, const char* s, DWORD v) { Set(c, m, s, Value{DbvtDword, v, {}}); }
void Host::SetText(HANDLE c, const char* m, const char* s, const std::string& v) { Set(c, m, s, Value{DbvtText, 0, v}); }

// Null means that the contact, the module or the setting is unknown; the three aren't told apart.
// Otherwise the pointer leads to the stored value itself, not to a copy.
const Value* Host::Find(HANDLE contact, const char* module, const char* setting) const
{
    if (contact != nullptr && ContactOf(contact) == nullptr)
        return nullptr;
    const Settings& s = SettingsOf(contact);
    auto m = s.find(module);
    if (m == s.end())
        return nullptr;
    auto v = m->second.find(setting);
    return v == m->second.end() ? nullptr : &v->second;
}

// Gives 0 when the value was found and 1 otherwise; on 1 the caller's variant is left untouched.
INT_PTR Host::GetSettingService(WPARAM w, LPARAM l)
{
    const DBCONTACTGETSETTING* request = reinterpret_cast<const DBCONTACTGETSETTING*>(l);
    if (request == nullptr || request->module == nullptr || request->setting == nullptr || request->value == nullptr)
        return 1;
    const Value* v = Find(reinterpret_cast<HANDLE>(w), request->module, request->setting);
    if (v == nullptr)
        return 1;
    DBVARIANT* out = request->value;
    // Cleared first, so whatever the cases below don't set reads as zero.
    memset(out, 0, sizeof *out);
    out->type = v->type;
    switch (v->type) {
    case DbvtByte: out->byteValue = static_cast<BYTE>(v->number); break;
    case DbvtWord: out->wordValue = static_cast<WORD>(v->number); break;
    case DbvtDword: out->dwordValue = v->number; break;
    case DbvtText: {
        // The caller gets its own copy, so later writes to the setting don't alter it. "abc" takes
        // 4 bytes with its terminator, while textLength is 3. The pointer goes into outstanding_
        // so that FreeVariantService can recognise it, and it stays there until freed.
        char* copy = new char[v->text.size() + 1];
        memcpy(copy, v->text.c_str(), v->text.size() + 1);
        outstanding_.insert(copy);
        out->text = copy;
        out->textLength = static_cast<WORD>(v->text.size());
        break;
    }
    default: break;
    }
    return 0;
}

INT_PTR Host::FreeVariantService(LPARAM l)
{
    DBVARIANT* v = reinterpret_cast<DBVARIANT*>(l);
    if (v == nullptr)
        return 1;
    if (v->type == DbvtText && v->text != nullptr) {
        auto it = outstanding_.find(v->text);
        // Only a pointer that GetSettingService handed out is deleted. Another one is counted in
        // badFrees_ and left alone, since deleting it could corrupt the heap.
        if (it == outstanding_.end()) {
            ++badFrees_;
        } else {
            delete[] *it;
            outstanding_.erase(it);
        }
    }
    // With this type a second free of the same variant skips the text branch and counts nothing. A
    // copy of the variant made earlier still holds the old pointer, and freeing that does count.
    v->type = DbvtDeleted;
    return 0;
}

INT_PTR Host::WriteSettingService(WPARAM w, LPARAM l)
{
    const DBCONTACTWRITESETTING* request = reinterpret_cast<const DBCONTACTWRITESETTING*>(l);
    if (request == nullptr || request->module == nullptr || request->setting == nullptr)
        return 1;
    HANDLE contact = reinterpret_cast<HANDLE>(w);
    // Set would ignore an unknown contact silently; checking here lets the caller get 1.
    if (contact != nullptr && ContactOf(contact) == nullptr)
        return 1;
    const DBVARIANT& in = request->value;
    Value v;
    v.type = in.type;
    switch (in.type) {
    case DbvtByte: v.number = in.byteValue; break;
    case DbvtWord: v.number = in.wordValue; break;
    case DbvtDword: v.number = in.dwordValue; break;
    // A null text is stored as an empty one. The text is copied, so the caller's buffer may go
    // after the call.
    case DbvtText: v.text = in.text ? in.text : ""; break;
    // Other types are refused before Set, so an existing value stays as it was.
    default: return 1;
    }
    Set(contact, request->module, request->setting, v);
    return 0;
}

// The messenger's driver puts a new contact at the head of its chain and
// walks the chain from there: the contacts come the newest first.
INT_PTR Host::FindFirstService()
{
    return contacts_.empty() ? 0 : reinterpret_cast<INT_PTR>(HandleOf(contacts_.back().id));
}

INT_PTR Host::FindNextService(WPARAM w)
{
    auto it = index_.find(IdOf(reinterpret_cast<HANDLE>(w)));
    // Position 0 is the oldest contact and ends the walk, as does an unknown handle. With three
    // contacts added in the order 1, 2, 3, FindFirstService gives 3, then this gives 2, 1 and 0.
    if (it == index_.end() || it->second == 0)
        return 0;
    return reinterpret_cast<INT_PTR>(HandleOf(contacts_[it->second - 1].id));
}

void Host::SafetyModeService(WPARAM w)
{
    // The spy keeps the number as passed, while persistence_ gets just 0 or 1: a 5 is recorded as
    // 5 and passed on as 1.
    safetyModeCalls.push_back(static_cast<int>(w));
    if (persistence_ != nullptr)
        persistence_->SafetyMode(w != 0 ? 1 : 0);
}

}  // namespace devhost
