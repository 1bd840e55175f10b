// The stand-in messenger's database, registry and host services.
#include "devhost/host.h"

#include <cstdio>
#include <cstring>

#include "devhost/dialog_texts.h"
#include "host/names.h"

namespace devhost {

namespace {

// Stands in for a messenger: plugins reach its services, events and contact database through a
// PLUGINLINK table. A service call goes through a Link function, which can log it, to Host::Call,
// which finds the handler by name; the built-in handlers cast their two integers and work on the
// single Host from Get(). Contacts sit in a vector in order of adding, with an index from id to
// position, and the null handle means the global settings. Reset empties this state and registers
// the built-in services again.
Host& H() { return Host::Get(); }

void Log(const char* entry, const char* name)
{
    if (H().recordCalls)
        H().calls.push_back(std::string(entry) + " " + (name ? name : "(null)"));
}

// The PLUGINLINK entries.
HANDLE LinkHookEvent(const char* event, HostHandler handler)
{
    Log("HookEvent", event);
    return H().Hook(event, handler);
}

int LinkUnhookEvent(HANDLE hook)
{
    Log("UnhookEvent", "");
    return H().Unhook(hook);
}

HANDLE LinkCreateServiceFunction(const char* service, HostHandler handler)
{
    Log("CreateServiceFunction", service);
    H().CreateService(service, handler);
    // The handler's own address serves as the handle, so two services sharing a handler get the
    // same one.
    return reinterpret_cast<HANDLE>(handler);
}

INT_PTR LinkCallService(const char* service, WPARAM wParam, LPARAM lParam)
{
    // Logged before the call runs, so calls the service makes in turn appear after it.
    Log("CallService", service);
    return H().Call(service, wParam, lParam);
}

int LinkServiceExists(const char* service)
{
    Log("ServiceExists", service);
    return H().HasService(service) ? 1 : 0;
}

void LinkUnused()
{
    fprintf(stderr, "devhost: an unused PLUGINLINK entry was called\n");
}

// The host's own services.
INT_PTR TranslateString(WPARAM, LPARAM l)
{
    const char* text = reinterpret_cast<const char*>(l);
    if (text == nullptr)
        return 0;
    return reinterpret_cast<INT_PTR>(H().Translation(text));
}

// Turns the texts of the dialog's controls, as the messenger does: every
// control but those listed (a zero ends the list) and the edit fields, whose
// text is the user's.
INT_PTR TranslateDialog(WPARAM, LPARAM l)
{
    const LANGPACKTRANSLATEDIALOG* record = reinterpret_cast<const LANGPACKTRANSLATEDIALOG*>(l);
    H().dialogTranslations.push_back(*record);
    for (const DialogText& control : DialogTexts(record->dialog)) {
        bool ignored = false;
        // A list of 1005, 1006, 0 leaves those two controls alone; a null list ignores none.
        for (const int* id = record->ignoreControls; id != nullptr && *id != 0; ++id)
            ignored = ignored || *id == control.id;
        if (ignored || control.text.empty())
            continue;
        const char* translated = H().Translation(control.text.c_str());
        // This compares contents, not addresses. A control whose text would stay the same is not
        // set, so it sends no needless change notification.
        if (control.text != translated)
            SetDlgItemTextA(record->dialog, control.id, translated);
    }
    return 0;
}

INT_PTR GetSetting(WPARAM w, LPARAM l) { return H().GetSettingService(w, l); }
INT_PTR FreeVariant(WPARAM, LPARAM l) { return H().FreeVariantService(l); }
INT_PTR WriteSettingSvc(WPARAM w, LPARAM l) { return H().WriteSettingService(w, l); }

INT_PTR FindFirst(WPARAM, LPARAM)
{
    return reinterpret_cast<INT_PTR>(H().FirstContact());
}

INT_PTR FindNext(WPARAM w, LPARAM) { return H().FindNextService(w); }

INT_PTR AddContactSvc(WPARAM, LPARAM)
{
    // The refusal applies to the service only; a direct call of Host::AddContact still adds.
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

INT_PTR BeginRebuild(WPARAM, LPARAM)
{
    ++H().rebuildBegins;
    // The order is kept beside the counts because equal counts cannot show an "end" that came
    // before its "begin".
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
INT_PTR DisplayName(WPARAM w, LPARAM) { return H().DisplayNameService(w); }

INT_PTR LoadSkinIcon(WPARAM w, LPARAM)
{
    H().iconLoads.push_back(w);
    // The result is computed, with no icon loaded: w of 3 gives 0x5003, so a result can be traced
    // back to its request.
    return static_cast<INT_PTR>(0x5000 + w);
}

INT_PTR AddMainMenuItem(WPARAM, LPARAM l)
{
    const CLISTMENUITEM* item = reinterpret_cast<const CLISTMENUITEM*>(l);
    MenuItemSeen seen{*item, item->text ? item->text : "", item->service ? item->service : ""};
    H().menuItems.push_back(seen);
    return 0;
}

INT_PTR AddOptionsPage(WPARAM w, LPARAM l)
{
    const OPTIONSDIALOGPAGE* page = reinterpret_cast<const OPTIONSDIALOGPAGE*>(l);
    // The address is kept as well as the contents, because OptionsDialog::Open reads the record
    // through it after this service has returned. The record must still exist then.
    PageSeen seen{w, page, *page, page->title ? page->title : "", page->group ? page->group : ""};
    H().pages.push_back(seen);
    return 0;
}

std::string TextOr(const char* s) { return s ? s : ""; }

INT_PTR UpdaterRegister(WPARAM, LPARAM l)
{
    const UPDATERRECORD* r = reinterpret_cast<const UPDATERRECORD*>(l);
    UpdaterSeen seen{*r, TextOr(r->componentName), TextOr(r->betaVersionUrl),
                     TextOr(r->betaVersionPrefix), TextOr(r->betaDownloadUrl),
                     TextOr(r->currentVersion), TextOr(r->betaChangelogUrl)};
    H().updaterRegistrations.push_back(seen);
    return 0;
}

}  // namespace

Host& Host::Get()
{
    static Host host;
    return host;
}

Host::Host()
{
    // This runs while Get() is still building its static object, so nothing Reset calls may go
    // back through Get(). Registering the handlers is fine, since they use it only when called.
    Reset();
}

const char* Host::Translation(const char* english)
{
    // Noted whether or not a translation exists, so the texts that lack one can be found too.
    textsLookedUp.insert(english);
    auto it = translations.find(english);
    // The result is either the caller's own pointer or text inside translations, so it must not be
    // freed, and it ends with that entry.
    return it == translations.end() ? english : it->second.c_str();
}

void Host::Reset()
{
    // Frees the texts handed out and never given back; a pointer still held from before Reset is
    // dead afterwards.
    for (char* p : outstanding_)
        delete[] p;
    outstanding_.clear();
    badFrees_ = 0;
    contacts_.clear();
    index_.clear();
    nextId_ = 1;
    global_.clear();
    services_.clear();
    hooks_.clear();
    nextHook_ = 1;
    recordCalls = false;
    calls.clear();
    safetyModeCalls.clear();
    rebuildBegins = rebuildEnds = 0;
    rebuildOrder.clear();
    menuItems.clear();
    pages.clear();
    updaterRegistrations.clear();
    iconLoads.clear();
    dialogTranslations.clear();
    translations.clear();
    textsLookedUp.clear();
    refuseAdd = false;
    // The store is detached too, so changes made after Reset are not kept until SetPersistence is
    // called again.
    persistence_ = nullptr;

    link_ = PLUGINLINK{};
    // The unused entries get a real function, so a stray call prints a message instead of jumping
    // through null.
    link_.unused1 = link_.unused2 = link_.unused3 = link_.unused5 = LinkUnused;
    link_.unused8 = link_.unused9 = LinkUnused;
    link_.HookEvent = LinkHookEvent;
    link_.UnhookEvent = LinkUnhookEvent;
    link_.CreateServiceFunction = LinkCreateServiceFunction;
    link_.CallService = LinkCallService;
    link_.ServiceExists = LinkServiceExists;

    CreateService(SvcTranslateString, TranslateString);
    CreateService(SvcTranslateDialog, TranslateDialog);
    CreateService(SvcGetSetting, GetSetting);
    CreateService(SvcFreeVariant, FreeVariant);
    CreateService(SvcWriteSetting, WriteSettingSvc);
    CreateService(SvcFindFirst, FindFirst);
    CreateService(SvcFindNext, FindNext);
    CreateService(SvcAddContact, AddContactSvc);
    CreateService(SvcGetCount, GetCount);
    CreateService(SvcSetSafetyMode, SetSafetyMode);
    CreateService(SvcListBeginRebuild, BeginRebuild);
    CreateService(SvcListEndRebuild, EndRebuild);
    CreateService(SvcGroupGetName2, GroupGetName2);
    CreateService(SvcGetContactDisplayName, DisplayName);
    CreateService(SvcLoadSkinIcon, LoadSkinIcon);
    CreateService(SvcAddMainMenuItem, AddMainMenuItem);
    CreateService(SvcAddOptionsPage, AddOptionsPage);
}

PLUGINLINK* Host::Link()
{
    return &link_;
}

void Host::ProvideUpdater()
{
    // Reset does not register this service and removes it if present, so it has to be asked for
    // again after each Reset.
    CreateService(SvcUpdaterRegister, UpdaterRegister);
}

HANDLE Host::AddContact()
{
    return AddContactWithId(nextId_);
}

HANDLE Host::AddContactWithId(DWORD id)
{
    // The size before push_back is the new contact's position. Contacts are never removed one by
    // one, so stored positions stay right until Reset.
    index_[id] = contacts_.size();
    contacts_.push_back(Contact{id, {}});
    // Keeps later automatic ids clear of those read back: adding id 7 while nextId_ is 3 makes the
    // next one 8, while adding id 2 leaves it at 3.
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
    // The pointer goes into the vector, so adding a contact can invalidate it.
    return it == index_.end() ? nullptr : &contacts_[it->second];
}

const Host::Contact* Host::ContactOf(HANDLE h) const
{
    auto it = index_.find(IdOf(h));
    return it == index_.end() ? nullptr : &contacts_[it->second];
}

Settings& Host::SettingsFor(HANDLE h)
{
    if (h == nullptr)
        return global_;
    Contact* c = ContactOf(h);
    // An unknown contact gets this shared empty set, cleared at each use, so reads find nothing
    // and a stray write does not last.
    static Settings nowhere;
    if (c == nullptr) {
        nowhere.clear();
        return nowhere;
    }
    return c->settings;
}

const Settings& Host::SettingsOf(HANDLE h) const
{
    return const_cast<Host*>(this)->SettingsFor(h);
}

void Host::Set(HANDLE contact, const char* module, const char* setting, const Value& value, bool notify)
{
    // A write to an unknown contact is dropped without a result and the store is not told, so
    // callers that must report failure check first.
    if (contact != nullptr && ContactOf(contact) == nullptr)
        return;
    Settings& s = SettingsFor(contact);
    auto m = s.find(module);
    if (m == s.end())
        m = s.emplace(module, ModuleSettings{}).first;
    m->second[setting] = value;
    // With notify false the database changes but the store hears nothing. Global settings are
    // reported under id 0, which is what IdOf makes of null.
    if (notify && persistence_ != nullptr)
        persistence_->SettingWritten(IdOf(contact), module, setting, value);
}

void Host::SetByte(HANDLE c, const char* m, const char* s, BYTE v) { Set(c, m, s, Value{DbvtByte, v, {}}); }
void Host::SetWord(HANDLE c, const char* m, const char* s, WORD v) { Set(c, m, s, Value{DbvtWord, v, {}}); }
void Host::SetDword(HANDLE c, const char* m, const char* s, DWORD v) { Set(c, m, s, Value{DbvtDword, v, {}}); }
void Host::SetText(HANDLE c, const char* m, const char* s, const std::string& v) { Set(c, m, s, Value{DbvtText, 0, v}); }

const Value* Host::Find(HANDLE contact, const char* module, const char* setting) const
{
    if (contact != nullptr && ContactOf(contact) == nullptr)
        return nullptr;
    const Settings& s = SettingsOf(contact);
    auto m = s.find(module);
    if (m == s.end())
        return nullptr;
    auto v = m->second.find(setting);
    // The pointer leads into the database, so a later write to the same setting changes what it
    // shows.
    return v == m->second.end() ? nullptr : &v->second;
}

void Host::AddGroup(const std::string& name)
{
    // Groups() stops at the first missing number, so its count is that number: with entries 0 and
    // 2 stored, the new group becomes 1.
    size_t n = Groups().size();
    while (Find(nullptr, "CListGroups", std::to_string(n).c_str()) != nullptr)
        ++n;
    SetText(nullptr, "CListGroups", std::to_string(n).c_str(), std::string("\x01") + name);
}

std::vector<std::string> Host::Groups() const
{
    std::vector<std::string> names;
    for (int i = 0;; ++i) {
        const Value* v = Find(nullptr, "CListGroups", std::to_string(i).c_str());
        if (v == nullptr)
            return names;
        // The first character holds flags and is not part of the name. The empty case is handled
        // apart because substr(1) throws on an empty string.
        names.push_back(v->text.empty() ? std::string() : v->text.substr(1));
    }
}

void Host::CreateService(const char* name, HostHandler handler)
{
    // An existing name is overwritten, so a plugin can replace one of the host's own services.
    services_[name] = handler;
}

bool Host::HasService(const char* name) const
{
    return name != nullptr && services_.count(name) != 0;
}

INT_PTR Host::Call(const char* name, WPARAM wParam, LPARAM lParam)
{
    if (name == nullptr)
        return ServiceNotFound;
    auto it = services_.find(name);
    if (it == services_.end())
        return ServiceNotFound;
    return it->second(wParam, lParam);
}

HANDLE Host::Hook(const char* event, HostHandler handler)
{
    // Handles start at 1, so none is null, and they are not reused before Reset, so an old handle
    // cannot remove someone else's hook.
    UINT_PTR h = nextHook_++;
    hooks_[h] = HookEntry{event ? event : "", handler};
    return reinterpret_cast<HANDLE>(h);
}

int Host::Unhook(HANDLE hook)
{
    // 0 means removed; 1 means the handle was unknown or already unhooked.
    return hooks_.erase(reinterpret_cast<UINT_PTR>(hook)) == 1 ? 0 : 1;
}

bool Host::HasHook(const char* event) const
{
    for (const auto& h : hooks_)
        if (h.second.event == event)
            return true;
    return false;
}

int Host::NotifyEvent(const char* event, WPARAM wParam, LPARAM lParam)
{
    // The handlers are copied out first, so one of them may hook or unhook without upsetting the
    // loop. A handler hooked during the event waits for the next one, and one unhooked during it
    // is still called. They run in order of hooking, and their results are ignored.
    std::vector<HostHandler> handlers;
    for (const auto& h : hooks_)
        if (h.second.event == event)
            handlers.push_back(h.second.handler);
    for (HostHandler handler : handlers)
        handler(wParam, lParam);
    return static_cast<int>(handlers.size());
}

INT_PTR Host::GetSettingService(WPARAM w, LPARAM l)
{
    const DBCONTACTGETSETTING* request = reinterpret_cast<const DBCONTACTGETSETTING*>(l);
    // On failure the result is 1 and the caller's value is left untouched, so a default placed
    // there survives.
    if (request == nullptr || request->module == nullptr || request->setting == nullptr || request->value == nullptr)
        return 1;
    const Value* v = Find(reinterpret_cast<HANDLE>(w), request->module, request->setting);
    if (v == nullptr)
        return 1;
    DBVARIANT* out = request->value;
    memset(out, 0, sizeof *out);
    out->type = v->type;
    switch (v->type) {
    case DbvtByte: out->byteValue = static_cast<BYTE>(v->number); break;
    case DbvtWord: out->wordValue = static_cast<WORD>(v->number); break;
    case DbvtDword: out->dwordValue = v->number; break;
    case DbvtText: {
        // The caller gets a copy of its own, noted in outstanding_ until it comes back through
        // FreeVariantService. Later writes to the setting do not affect it.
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
        // Only pointers this host handed out are deleted; any other is counted and left alone.
        if (it == outstanding_.end()) {
            ++badFrees_;
        } else {
            delete[] *it;
            outstanding_.erase(it);
        }
    }
    // Marking the record as deleted makes a second free of the same record do nothing, while
    // freeing an earlier copy of it counts as a bad free.
    v->type = DbvtDeleted;
    return 0;
}

INT_PTR Host::WriteSettingService(WPARAM w, LPARAM l)
{
    const DBCONTACTWRITESETTING* request = reinterpret_cast<const DBCONTACTWRITESETTING*>(l);
    if (request == nullptr || request->module == nullptr || request->setting == nullptr)
        return 1;
    HANDLE contact = reinterpret_cast<HANDLE>(w);
    // Checked here because Set would drop the write silently and the plugin would be told it
    // worked.
    if (contact != nullptr && ContactOf(contact) == nullptr)
        return 1;
    const DBVARIANT& in = request->value;
    Value v;
    v.type = in.type;
    switch (in.type) {
    case DbvtByte: v.number = in.byteValue; break;
    case DbvtWord: v.number = in.wordValue; break;
    case DbvtDword: v.number = in.dwordValue; break;
    case DbvtText: v.text = in.text ? in.text : ""; break;
    // Other types are refused before Set, so an existing value stays as it was.
    default: return 1;
    }
    Set(contact, request->module, request->setting, v);
    return 0;
}

INT_PTR Host::FindNextService(WPARAM w)
{
    auto it = index_.find(IdOf(reinterpret_cast<HANDLE>(w)));
    // Gives 0 for an unknown contact and after the last one: with 3 contacts, position 2 gives 3
    // >= 3. The walk follows the order of adding, not the ids.
    if (it == index_.end() || it->second + 1 >= contacts_.size())
        return 0;
    return reinterpret_cast<INT_PTR>(HandleOf(contacts_[it->second + 1].id));
}

INT_PTR Host::GroupGetName2Service(WPARAM w)
{
    // The service counts groups from 1 while the entries start at "0", so w of 1 reads entry "0".
    // Without this check, 0 would wrap round to a huge number.
    if (w < 1)
        return 0;
    const Value* v = Find(nullptr, "CListGroups", std::to_string(w - 1).c_str());
    if (v == nullptr)
        return 0;
    // The text is kept in a member so that the returned pointer outlives the call; the next
    // successful call overwrites it, so callers must copy what they keep.
    groupName_ = v->text.empty() ? std::string() : v->text.substr(1);
    return reinterpret_cast<INT_PTR>(groupName_.c_str());
}

INT_PTR Host::DisplayNameService(WPARAM w)
{
    const Value* v = Find(reinterpret_cast<HANDLE>(w), "CList", "MyHandle");
    // A missing name and one that is not text both give 0, and the text returned before is left in
    // place.
    if (v == nullptr || v->type != DbvtText)
        return 0;
    displayName_ = v->text;
    return reinterpret_cast<INT_PTR>(displayName_.c_str());
}

void Host::SafetyModeService(WPARAM w)
{
    // The record keeps the value as passed while the store gets just 0 or 1: a w of 2 is recorded
    // as 2 and stored as 1.
    safetyModeCalls.push_back(static_cast<int>(w));
    if (persistence_ != nullptr)
        persistence_->SafetyMode(w != 0 ? 1 : 0);
}

}  // namespace devhost
