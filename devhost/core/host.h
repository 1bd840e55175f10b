// The stand-in messenger: contact database, group list, service and hook
// registry behind a PLUGINLINK table, menu, language pack; what a test reads
// back of them is its spy (devhost/core/spy.h).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "devhost/core/settings_table.h"
#include "devhost/core/spy.h"
#include "host/records.h"

namespace devhost {

struct Value {
    BYTE type = DbvtDeleted;
    DWORD number = 0;            // byte, word or double word
    std::string text;            // type DbvtText, or DbvtUtf8
};

// A setting met in a walk of an owner's settings; the text lasts until that
// owner's next write.
struct SettingView {
    const char* module;
    const char* setting;
    BYTE type;
    DWORD number;
    std::string_view text;
};

// Told of every change, so that a profile store can keep it.
class Persistence {
public:
    virtual ~Persistence() = default;
    virtual void ContactAdded(DWORD id) = 0;
    // id 0 is the null contact.
    virtual void SettingWritten(DWORD id, const char* module, const char* setting, const Value& value) = 0;
    virtual void SafetyMode(int on) = 0;
};

// The flag of "CList/GetContactDisplayName" that asks for 16-bit characters.
constexpr LPARAM DisplayNameUnicode = 2;

// Returned by CallService for a service nobody created.
constexpr INT_PTR ServiceNotFound = static_cast<INT_PTR>(0x80000000u);

class Host : public HostSpy {
public:
    // In the header, so that each of the many calls through it is a load.
    static Host& Get()
    {
        static Host host;
        return host;
    }

    // An empty database and registry holding only the host's own services;
    // every record of what happened is cleared.
    void Reset();
    PLUGINLINK* Link();

    // The database.
    HANDLE AddContact();
    HANDLE AddContactWithId(DWORD id);   // for a profile read back
    // Room for count more contacts, for a profile read back that says how
    // many it holds; only a hint, which memory may refuse.
    void ReserveContacts(size_t count);
    std::vector<HANDLE> Contacts() const;
    HANDLE FirstContact() const;
    int ContactCount() const { return static_cast<int>(contacts_.size()); }
    void Set(HANDLE contact, const char* module, const char* setting, const Value& value, bool notify = true);
    void SetByte(HANDLE contact, const char* module, const char* setting, BYTE v);
    void SetWord(HANDLE contact, const char* module, const char* setting, WORD v);
    void SetDword(HANDLE contact, const char* module, const char* setting, DWORD v);
    void SetText(HANDLE contact, const char* module, const char* setting, const std::string& v);
    // For a store reading a profile back: the key of a setting's name, made
    // when it is new, and a value stored under it, telling no one; the text
    // (of length bytes) is copied. False when the contact is missing or the
    // text too long.
    uint32_t NameKey(const char* module, const char* setting) { return names_.Intern(module, setting); }
    bool SetLoaded(HANDLE contact, uint32_t key, BYTE type, DWORD number, const char* text, size_t length);
    // The same for the settings of a contact that has none yet, given in the
    // order of their keys: its list made at once, to its size, its texts
    // copied into it. False when the contact is missing; otherwise each is
    // stored as SetLoaded would.
    bool SetLoadedAll(HANDLE contact, const LoadedSetting* settings, size_t count);
    // A copy of the setting's value, or nothing when the setting or the
    // contact is missing. A UTF-8 text is given as an ANSI read gives it, in
    // the code page; FindStored gives it as it is kept.
    std::optional<Value> Find(HANDLE contact, const char* module, const char* setting) const;
    std::optional<Value> FindStored(HANDLE contact, const char* module, const char* setting) const;
    // A setting's name resolved once, for reads of it in many contacts:
    // NameTable::None when no owner ever had it. FindKey reads as Find does.
    uint32_t SettingKey(const char* module, const char* setting) const { return names_.Lookup(module, setting); }
    std::optional<Value> FindKey(HANDLE contact, uint32_t key) const;
    std::optional<Value> FindStoredKey(HANDLE contact, uint32_t key) const;

    // The system's ANSI code page, which texts are read and converted in
    // (off Windows also what the plug-in's CP_ACP means); the system's own
    // until set, and again after Reset.
    void SetCodePage(int codePage);
    int CodePage() const { return codePage_; }
    // Whether the version text says "Unicode": a Unicode core unless a test
    // stands for an ANSI one. Reset makes it a Unicode core again.
    void SetUnicodeCore(bool unicode) { unicodeCore_ = unicode; }
    bool UnicodeCore() const { return unicodeCore_; }
    // Calls visit for each setting of the contact (null: the global settings),
    // in the order in which their names were first used in the database.
    void ForEachSetting(HANDLE contact, const std::function<void(const SettingView&)>& visit) const;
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
    INT_PTR DisplayNameService(WPARAM w, LPARAM flags);
    INT_PTR VersionTextService(WPARAM w, LPARAM l);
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
        SettingList settings;
    };
    // The contact of a handle by its position in contacts_; -1 when there is none.
    long PositionOf(HANDLE h) const;
    mutable long lastPosition_ = -1;     // the last one found: the next call is mostly for the same contact
    // Before a read of a contact's setting through the service: fetches
    // ahead the settings of the contact a step on, the step being the one
    // from the contact read before (a run of lines goes through the contacts
    // at a mostly even step, group by group in an export).
    void FetchAhead(long position);
    long lastRead_ = -1;
    // The settings of a handle: the global ones for null; null for no contact.
    const SettingList* ListOf(HANDLE h) const;
    const SettingEntry* EntryOf(HANDLE contact, const char* module, const char* setting) const;
    // The same, with the owner's list (null when there is no such owner).
    const SettingEntry* EntryOf(HANDLE contact, const char* module, const char* setting,
                                const SettingList** list) const;
    Value ValueOf(const SettingList& list, const SettingEntry& entry) const;
    // A stored text as an ANSI read gives it: a UTF-8 one in the code page, with ? for what it lacks.
    std::string AnsiText(const SettingList& list, const SettingEntry& entry) const;
    // Hands a copy of bytes (and a NUL of width bytes) out as a DBVARIANT text.
    void HandOut(DBVARIANT* out, BYTE type, const std::string& bytes, size_t width);
    // The contact walk of FindFirst and FindNext, the newest first: positions
    // in contacts_, -1 past the last.
    long WalkFirst() const;
    long WalkNext(long position) const;
    // Stores a setting; false when the contact is missing or the text too long.
    bool Put(HANDLE contact, const char* module, const char* setting, BYTE type, DWORD number, const char* text,
             size_t length, bool notify);
    // Brings index_ up to date with contacts_.
    void IndexContacts() const;

    // The blocks of the lists read back whole; before contacts_, which use them, so that it goes after them.
    BlockPool pool_;
    std::vector<Contact> contacts_;
    bool dense_ = true;                  // each contact's id is the first one's plus its position
    // Otherwise: positions in contacts_ plus one by a hash of the id, open
    // addressing, 0 a free slot; made when first needed, for the first indexed_ contacts.
    mutable std::vector<uint32_t> index_;
    mutable size_t indexed_ = 0;
    DWORD nextId_ = 1;
    NameTable names_;
    SettingList global_;
    // By name, looked up without a copy of the caller's text; the names live in serviceNames_.
    std::unordered_map<std::string_view, HostHandler> services_;
    std::deque<std::string> serviceNames_;
    // The services last called, by the address of the caller's text; checked
    // by its bytes, unless the text lies where it cannot change.
    struct RecentService {
        const char* name = nullptr;
        const char* stored = nullptr;    // the name in serviceNames_
        HostHandler handler = nullptr;
        bool fixed = false;              // the caller's text is in the program's fixed image
    };
    static constexpr size_t RecentServiceSlots = 32;
    RecentService recentServices_[RecentServiceSlots];
    struct HookEntry {
        std::string event;
        HostHandler handler;
    };
    std::map<UINT_PTR, HookEntry> hooks_;
    UINT_PTR nextHook_ = 1;
    // In the order handed out: the plug-in mostly frees the last one first.
    struct HandedOut {
        char* text;
        bool spare;              // a buffer of SpareTextSize bytes, kept for the next text when freed
    };
    std::vector<HandedOut> outstanding_;
    // A read of a text is the plug-in's most frequent call, and a buffer of
    // its own for each was an allocation and a free: a text that fits one
    // goes out in a buffer given back before (not in the sanitizer's build).
    static constexpr size_t SpareTextSize = 64;
    std::vector<char*> spareTexts_;
    // A buffer for bytes bytes (spare tells which kind), and its return.
    char* TakeText(size_t bytes, bool* spare);
    void GiveBack(const HandedOut& text);
    int badFrees_ = 0;
    std::string groupName_;              // the text "CList/GroupGetName2" hands out
    std::string displayName_;            // the text "CList/GetContactDisplayName" hands out
    Persistence* persistence_ = nullptr;
    int codePage_;
    bool unicodeCore_ = true;
    PLUGINLINK link_{};
};

}  // namespace devhost
