// The stand-in messenger: contact database, group list, service and hook
// registry behind a PLUGINLINK table, menu, language pack; what a test reads
// back of them is its spy (devhost/spy.h).
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "devhost/spy.h"
#include "host/records.h"

namespace devhost {

struct Value {
    BYTE type = DbvtDeleted;
    DWORD number = 0;            // byte, word or double word
    std::string text;            // type DbvtText
};

// Settings by module, then by name; both lookups take a plain C text.
using ModuleSettings = std::map<std::string, Value, std::less<>>;
using Settings = std::map<std::string, ModuleSettings, std::less<>>;

// Told of every change, so that a profile store can keep it.
class Persistence {
public:
    virtual ~Persistence() = default;
    virtual void ContactAdded(DWORD id) = 0;
    // id 0 is the null contact.
    virtual void SettingWritten(DWORD id, const char* module, const char* setting, const Value& value) = 0;
    virtual void SafetyMode(int on) = 0;
};

// Returned by CallService for a service nobody created.
constexpr INT_PTR ServiceNotFound = static_cast<INT_PTR>(0x80000000u);

class Host : public HostSpy {
public:
    static Host& Get();

    // An empty database and registry holding only the host's own services;
    // every record of what happened is cleared.
    void Reset();
    PLUGINLINK* Link();

    // The database.
    HANDLE AddContact();
    HANDLE AddContactWithId(DWORD id);   // for a profile read back
    std::vector<HANDLE> Contacts() const;
    HANDLE FirstContact() const { return contacts_.empty() ? nullptr : HandleOf(contacts_.front().id); }
    int ContactCount() const { return static_cast<int>(contacts_.size()); }
    void Set(HANDLE contact, const char* module, const char* setting, const Value& value, bool notify = true);
    void SetByte(HANDLE contact, const char* module, const char* setting, BYTE v);
    void SetWord(HANDLE contact, const char* module, const char* setting, WORD v);
    void SetDword(HANDLE contact, const char* module, const char* setting, DWORD v);
    void SetText(HANDLE contact, const char* module, const char* setting, const std::string& v);
    const Value* Find(HANDLE contact, const char* module, const char* setting) const;
    const Settings& SettingsOf(HANDLE contact) const;
    // Appends a "CListGroups" entry with the flags character 0x01.
    void AddGroup(const std::string& name);
    // Full names of "CListGroups" entries 0, 1, ... up to the first missing number.
    std::vector<std::string> Groups() const;
    static DWORD IdOf(HANDLE contact) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(contact)); }
    static HANDLE HandleOf(DWORD id) { return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(id)); }

    // The registry.
    void CreateService(const char* name, HostHandler handler);
    bool HasService(const char* name) const;
    INT_PTR Call(const char* name, WPARAM wParam, LPARAM lParam);
    HANDLE Hook(const char* event, HostHandler handler);
    int Unhook(HANDLE hook);
    bool HasHook(const char* event) const;
    // Calls every handler of the event; returns the number called.
    int NotifyEvent(const char* event, WPARAM wParam, LPARAM lParam);
    // Makes "Update/Register" exist (it does not until a test asks).
    void ProvideUpdater();

    void SetPersistence(Persistence* p) { persistence_ = p; }

    // What a test looks at besides the spy: texts handed out and not freed,
    // and frees of texts the host never handed out.
    int OutstandingTexts() const { return static_cast<int>(outstanding_.size()); }
    int BadFrees() const { return badFrees_; }
    // The language pack: English text -> translation, for "LangPack/TranslateString"
    // and "LangPack/TranslateDialog".
    std::map<std::string, std::string> translations;
    // The translation of english, or english itself; notes it in textsLookedUp.
    const char* Translation(const char* english);

    // Service bodies; public so the static trampolines can reach them.
    INT_PTR GetSettingService(WPARAM w, LPARAM l);
    INT_PTR FreeVariantService(LPARAM l);
    INT_PTR WriteSettingService(WPARAM w, LPARAM l);
    INT_PTR FindFirstService();
    INT_PTR FindNextService(WPARAM w);
    INT_PTR GroupGetName2Service(WPARAM w);
    INT_PTR DisplayNameService(WPARAM w);
    void SafetyModeService(WPARAM w);

private:
    Host();
    // Each part registers its services into an empty registry.
    void CreateLinkTable();
    void CreateDatabaseServices();
    void CreateGroupServices();
    void CreateOtherServices();
    struct Contact {
        DWORD id;
        Settings settings;
    };
    Contact* ContactOf(HANDLE h);
    const Contact* ContactOf(HANDLE h) const;
    Settings& SettingsFor(HANDLE h);

    std::vector<Contact> contacts_;
    std::unordered_map<DWORD, size_t> index_;
    DWORD nextId_ = 1;
    Settings global_;
    std::unordered_map<std::string, HostHandler> services_;
    struct HookEntry {
        std::string event;
        HostHandler handler;
    };
    std::map<UINT_PTR, HookEntry> hooks_;
    UINT_PTR nextHook_ = 1;
    std::unordered_set<char*> outstanding_;
    int badFrees_ = 0;
    std::string groupName_;              // the text "CList/GroupGetName2" hands out
    std::string displayName_;            // the text "CList/GetContactDisplayName" hands out
    Persistence* persistence_ = nullptr;
    PLUGINLINK link_{};
};

}  // namespace devhost
