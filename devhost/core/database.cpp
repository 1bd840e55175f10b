// The stand-in's contact database: contacts and their settings, the null
// contact's global settings, and the database services the plug-in calls.
#include "devhost/core/host.h"

#include <algorithm>
#include <cstring>
#include <new>

// The sanitizer's build, which gives every text a buffer of its own.
#if defined(__SANITIZE_ADDRESS__)
#define QUORBEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature. The test is nested because a preprocessor
// without __has_feature could not read the call, even behind an && on one line.
#define QUORBEL_ASAN 1
#endif
#endif
#ifndef QUORBEL_ASAN
// Defined in every build, as 0 or 1, since TakeText uses it in an ordinary expression.
#define QUORBEL_ASAN 0
#endif

#include "devhost/text/system_conversion.h"
#include "host/names.h"

namespace devhost {

namespace {

// The services are registered as plain functions of two parameters, so they reach the host through
// this.
Host& H() { return Host::Get(); }

INT_PTR GetSetting(WPARAM w, LPARAM l) { return H().GetSettingService(w, l); }
INT_PTR FreeVariant(WPARAM, LPARAM l) { return H().FreeVariantService(l); }
INT_PTR WriteSettingSvc(WPARAM w, LPARAM l) { return H().WriteSettingService(w, l); }

INT_PTR FindFirst(WPARAM, LPARAM) { return H().FindFirstService(); }

INT_PTR FindNext(WPARAM w, LPARAM) { return H().FindNextService(w); }

INT_PTR AddContactSvc(WPARAM, LPARAM)
{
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

// AddContact comes here too. nextId_ is kept above the id just taken: after id 40 the next contact
// gets 41. persistence_ is told last, when the contact is in place.
HANDLE Host::AddContactWithId(DWORD id)
{
    contacts_.push_back(Contact{id, {}});
    // dense_ says that the ids run up by one from the first contact's. After 5 and 6 the third
    // must be 7 (5 + 3 - 1); with 9 dense_ turns false and stays so here, and PositionOf goes
    // through the index.
    dense_ = dense_ && id == contacts_.front().id + static_cast<DWORD>(contacts_.size() - 1);
    // An id may be given again, and then names the newer contact; a position kept from before
    // would still match that id and give the older one.
    lastPosition_ = -1;
    if (id >= nextId_)
        nextId_ = id + 1;
    if (persistence_ != nullptr)
        persistence_->ContactAdded(id);
    return HandleOf(id);
}

void Host::ReserveContacts(size_t count)
{
    try {
        contacts_.reserve(contacts_.size() + count);
    } catch (const std::exception&) {
        // The contacts are added one by one then, as they come.
    }
}

namespace {

size_t SlotOf(DWORD id, size_t slots)
{
    // slots must be a power of two, for the mask. The multiplier is odd, so a run of up to slots
    // consecutive ids gets different slots: of 64, id 1 gets 49 and id 2 gets 34.
    return (static_cast<uint32_t>(id) * 0x9e3779b1u) & (slots - 1);
}

}  // namespace

void Host::IndexContacts() const
{
    // At most half full, so that a probe ends soon.
    if (contacts_.size() * 2 > index_.size()) {
        // The size doubles from 64: 32 contacts still fit in 64 slots, the 33rd makes it 128.
        size_t slots = 64;
        while (slots < contacts_.size() * 2)
            slots *= 2;
        index_.assign(slots, 0);
        // A new size gives the ids new slots, so all contacts are entered again.
        indexed_ = 0;
    }
    for (; indexed_ < contacts_.size(); ++indexed_) {
        DWORD id = contacts_[indexed_].id;
        size_t i = SlotOf(id, index_.size());
        // An id given again names the newer contact.
        while (index_[i] != 0 && contacts_[index_[i] - 1].id != id)
            i = (i + 1) & (index_.size() - 1);
        // A slot holds the contact's position plus 1, because 0 marks a free slot.
        index_[i] = static_cast<uint32_t>(indexed_ + 1);
    }
}

long Host::PositionOf(HANDLE h) const
{
    if (contacts_.empty())
        return -1;
    DWORD id = IdOf(h);
    // Ids counted up from the first, as the host gives them: the position is the id's distance from the first.
    if (dense_) {
        // The distance is unsigned, so an id below the first wraps round to a huge one and is not
        // found. With first id 5 and three contacts, id 6 gives position 1, and id 9 gives 4, past
        // the end, so -1.
        DWORD distance = id - contacts_.front().id;
        return id >= contacts_.front().id && distance < contacts_.size() ? static_cast<long>(distance) : -1;
    }
    if (lastPosition_ >= 0 && static_cast<size_t>(lastPosition_) < contacts_.size() && contacts_[lastPosition_].id == id)
        return lastPosition_;
    // The index is brought up to date when a lookup needs it, so adding many contacts in a row
    // does not touch it.
    if (indexed_ < contacts_.size())
        IndexContacts();
    // A free slot ends the search; IndexContacts leaves at least half of them free, so the loop
    // does end.
    for (size_t i = SlotOf(id, index_.size()); index_[i] != 0; i = (i + 1) & (index_.size() - 1))
        if (contacts_[index_[i] - 1].id == id)
            return lastPosition_ = static_cast<long>(index_[i] - 1);
    return -1;
}

// The messenger's driver puts a new contact at the head of its chain and
// walks the chain from there: FindFirst and FindNext give the newest first.
long Host::WalkFirst() const
{
    return static_cast<long>(contacts_.size()) - 1;
}

long Host::WalkNext(long position) const
{
    return position - 1;
}

HANDLE Host::FirstContact() const
{
    return contacts_.empty() ? nullptr : HandleOf(contacts_.front().id);
}

// In the order they were added, the reverse of the walk with FindFirst and FindNext.
std::vector<HANDLE> Host::Contacts() const
{
    std::vector<HANDLE> all;
    all.reserve(contacts_.size());
    for (const Contact& c : contacts_)
        all.push_back(HandleOf(c.id));
    return all;
}

// The null handle stands for the global settings, an unknown one gives null. The pointer goes into
// contacts_, so it must not be kept while contacts are added, which may move them.
const SettingList* Host::ListOf(HANDLE h) const
{
    if (h == nullptr)
        return &global_;
    long p = PositionOf(h);
    return p < 0 ? nullptr : &contacts_[p].settings;
}

const SettingEntry* Host::EntryOf(HANDLE contact, const char* module, const char* setting) const
{
    const SettingList* list = nullptr;
    return EntryOf(contact, module, setting, &list);
}

const SettingEntry* Host::EntryOf(HANDLE contact, const char* module, const char* setting,
                                  const SettingList** list) const
{
    *list = ListOf(contact);
    // *list is set whether or not the entry is found. A pair of names the table does not have
    // gives None, and Find is not asked then.
    uint32_t key = names_.Lookup(module, setting);
    return *list == nullptr || key == NameTable::None ? nullptr : (*list)->Find(key);
}

Value Host::ValueOf(const SettingList& list, const SettingEntry& entry) const
{
    Value v;
    v.type = entry.type;
    if (IsTextType(entry.type))
        v.text = list.Text(entry);
    else
        v.number = entry.value;
    return v;
}

std::string Host::AnsiText(const SettingList& list, const SettingEntry& entry) const
{
    std::string_view text = list.Text(entry);
    return entry.type == DbvtUtf8 ? AnsiOfUtf8(std::string(text), codePage_) : std::string(text);
}

bool Host::Put(HANDLE contact, const char* module, const char* setting, BYTE type, DWORD number, const char* text,
               size_t length, bool notify)
{
    // The list is checked before Intern runs, so a write to an unknown contact adds no names to
    // the table.
    SettingList* list = const_cast<SettingList*>(ListOf(contact));
    if (list == nullptr || !list->Put(names_.Intern(module, setting), type, number, text, length))
        return false;
    // Told only after the list has taken the value. Loading passes by this, as SetLoaded and
    // SetLoadedAll never notify.
    if (notify && persistence_ != nullptr) {
        bool isText = IsTextType(type);
        Value v{type, isText ? 0 : number, isText ? std::string(text, length) : std::string()};
        persistence_->SettingWritten(IdOf(contact), module, setting, v);
    }
    return true;
}

bool Host::SetLoaded(HANDLE contact, uint32_t key, BYTE type, DWORD number, const char* text, size_t length)
{
    SettingList* list = const_cast<SettingList*>(ListOf(contact));
    return list != nullptr && list->Put(key, type, number, text, length);
}

bool Host::SetLoadedAll(HANDLE contact, const LoadedSetting* settings, size_t count)
{
    SettingList* list = const_cast<SettingList*>(ListOf(contact));
    if (list == nullptr)
        return false;
    // Make takes all settings in one go; if it declines, they are put one by one below.
    if (list->Make(settings, count, &pool_))
        return true;
    bool all = true;
    // Put stands before && all, so one refused setting does not keep the rest from being stored.
    for (size_t i = 0; i < count; ++i)
        all = list->Put(settings[i].key, settings[i].type, settings[i].number, settings[i].text, settings[i].length) &&
              all;
    return all;
}

void Host::Set(HANDLE contact, const char* module, const char* setting, const Value& value, bool notify)
{
    Put(contact, module, setting, value.type, value.number, value.text.data(), value.text.size(), notify);
}

void Host::SetByte(HANDLE c, const char* m, const char* s, BYTE v) { Set(c, m, s, Value{DbvtByte, v, {}}); }
void Host::SetWord(HANDLE c, const char* m, const char* s, WORD v) { Set(c, m, s, Value{DbvtWord, v, {}}); }
void Host::SetDword(HANDLE c, const char* m, const char* s, DWORD v) { Set(c, m, s, Value{DbvtDword, v, {}}); }
void Host::SetText(HANDLE c, const char* m, const char* s, const std::string& v) { Set(c, m, s, Value{DbvtText, 0, v}); }

std::optional<Value> Host::Find(HANDLE contact, const char* module, const char* setting) const
{
    return FindKey(contact, names_.Lookup(module, setting));
}

// A UTF-8 text comes back as DbvtText in the host's code page, so the caller need not know how it
// is kept; FindStoredKey gives the value with its stored type and bytes.
std::optional<Value> Host::FindKey(HANDLE contact, uint32_t key) const
{
    const SettingList* list = key == NameTable::None ? nullptr : ListOf(contact);
    const SettingEntry* e = list == nullptr ? nullptr : list->Find(key);
    if (e == nullptr)
        return std::nullopt;
    if (e->type == DbvtUtf8)
        return Value{DbvtText, 0, AnsiText(*list, *e)};
    return ValueOf(*list, *e);
}

std::optional<Value> Host::FindStored(HANDLE contact, const char* module, const char* setting) const
{
    return FindStoredKey(contact, names_.Lookup(module, setting));
}

std::optional<Value> Host::FindStoredKey(HANDLE contact, uint32_t key) const
{
    const SettingList* list = key == NameTable::None ? nullptr : ListOf(contact);
    const SettingEntry* e = list == nullptr ? nullptr : list->Find(key);
    if (e == nullptr)
        return std::nullopt;
    return ValueOf(*list, *e);
}

void Host::ForEachSetting(HANDLE contact, const std::function<void(const SettingView&)>& visit) const
{
    const SettingList* list = ListOf(contact);
    if (list == nullptr)
        return;
    // The view's text points into the list: a visitor that keeps it must copy it, and must not
    // change this contact's settings during the walk.
    for (const SettingEntry& e : *list) {
        bool text = IsTextType(e.type);
        visit(SettingView{names_.Module(e.key), names_.Setting(e.key), e.type, text ? 0 : e.value,
                          text ? list->Text(e) : std::string_view()});
    }
}

// *spare tells GiveBack how the buffer was made: one of SpareTextSize bytes can serve again, any
// other is deleted.
char* Host::TakeText(size_t bytes, bool* spare)
{
    // The sanitizer holds a freed buffer back for a while, to catch a late
    // use of it: there, every text has a buffer of its own.
    *spare = !QUORBEL_ASAN && bytes <= SpareTextSize;
    if (!*spare)
        return new char[bytes];
    if (spareTexts_.empty())
        return new char[SpareTextSize];
    char* text = spareTexts_.back();
    spareTexts_.pop_back();
    return text;
}

void Host::GiveBack(const HandedOut& text)
{
    if (!text.spare) {
        delete[] text.text;
        return;
    }
    // Kept, or freed if there is no room to keep it.
    try {
        spareTexts_.push_back(text.text);
    } catch (const std::bad_alloc&) {
        delete[] text.text;
    }
}

// bytes holds characters of width bytes each, and as many zero bytes end the copy. Ten bytes at
// width 2 are five characters, which is what textLength counts. The buffer is noted with spare
// false, so GiveBack deletes it.
void Host::HandOut(DBVARIANT* out, BYTE type, const std::string& bytes, size_t width)
{
    char* copy = new char[bytes.size() + width];
    memcpy(copy, bytes.data(), bytes.size());
    memset(copy + bytes.size(), 0, width);
    outstanding_.push_back(HandedOut{copy, false});
    out->type = type;
    out->text = copy;
    out->textLength = static_cast<WORD>(bytes.size() / width);
}


void Host::FetchAhead(long position)
{
    // Further reads of the same contact fetch nothing new, and an unknown contact leaves the
    // walk's last place as it was.
    if (position < 0 || position == lastRead_)
        return;
    // The step between two reads is taken as a guess at the next. Going newest first from 9 to 8
    // it is -1, so the list of 7 and the entry of 6 are fetched; places outside the contacts are
    // left out.
    const long step = position - lastRead_, count = static_cast<long>(contacts_.size());
    lastRead_ = position;
    // Two steps on, the contact's entry, so that its list can be fetched at
    // the next contact's read; one step on, its list, whose entry the read
    // of the contact before fetched.
    const long next = position + step, after = next + step;
    if (after >= 0 && after < count)
        __builtin_prefetch(&contacts_[static_cast<size_t>(after)]);
    if (next >= 0 && next < count)
        contacts_[static_cast<size_t>(next)].settings.FetchAhead();
}

// As the messenger's database answers, whatever type is asked: an ANSI
// text as it is stored; a UTF-8 text in the code page when every letter fits
// it, else in 16-bit characters.
INT_PTR Host::GetSettingService(WPARAM w, LPARAM l)
{
    const DBCONTACTGETSETTING* request = reinterpret_cast<const DBCONTACTGETSETTING*>(l);
    if (request == nullptr || request->module == nullptr || request->setting == nullptr || request->value == nullptr)
        return 1;
    HANDLE contact = reinterpret_cast<HANDLE>(w);
    // The contact's position found once, for its list and the one fetched ahead.
    const SettingList* list = &global_;
    if (contact != nullptr) {
        const long position = PositionOf(contact);
        FetchAhead(position);
        list = position < 0 ? nullptr : &contacts_[static_cast<size_t>(position)].settings;
    }
    const uint32_t key = names_.Lookup(request->module, request->setting);
    const SettingEntry* v = list == nullptr || key == NameTable::None ? nullptr : list->Find(key);
    if (v == nullptr)
        return 1;
    DBVARIANT* out = request->value;
    memset(out, 0, sizeof *out);
    out->type = v->type;
    switch (v->type) {
    case DbvtByte: out->byteValue = static_cast<BYTE>(v->value); break;
    case DbvtWord: out->wordValue = static_cast<WORD>(v->value); break;
    case DbvtDword: out->dwordValue = v->value; break;
    case DbvtText:
    case DbvtUtf8: {
        std::string_view text = list->Text(*v);
        if (v->type == DbvtText) {
            // By far the most frequent read: copied as it is.
            bool spare = false;
            char* copy = TakeText(text.size() + 1, &spare);
            // outstanding_ may need memory to grow; if that fails, the copy is in no list yet and
            // would be lost without this.
            try {
                outstanding_.push_back(HandedOut{copy, spare});
            } catch (const std::bad_alloc&) {
                GiveBack(HandedOut{copy, spare});
                throw;
            }
            memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
            out->text = copy;
            out->textLength = static_cast<WORD>(text.size());
            break;
        }
        std::string stored(text);
        bool fits = false;
        std::string ansi = AnsiOfUtf8(stored, codePage_, &fits);
        // One letter that does not fit turns the whole text into 16-bit characters, so the caller
        // has to look at the type it gets back.
        if (fits)
            HandOut(out, DbvtText, ansi, 1);
        else
            HandOut(out, DbvtWchar, Utf16OfUtf8(stored), 2);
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
    if ((v->type == DbvtText || v->type == DbvtUtf8 || v->type == DbvtWchar) && v->text != nullptr) {
        // Searched from the back, where the newest texts are. A pointer that is not among those
        // handed out is counted in badFrees_ and not deleted.
        auto it = std::find_if(outstanding_.rbegin(), outstanding_.rend(),
                               [v](const HandedOut& text) { return text.text == v->text; });
        if (it == outstanding_.rend()) {
            ++badFrees_;
        } else {
            // Copied first, because the last entry then overwrites this one; that closes the gap
            // without moving the others.
            const HandedOut freed = *it;
            *it = outstanding_.back();
            outstanding_.pop_back();
            GiveBack(freed);
        }
    }
    // With this type a second free of the same variant does nothing, as the test above then fails.
    v->type = DbvtDeleted;
    return 0;
}

INT_PTR Host::WriteSettingService(WPARAM w, LPARAM l)
{
    const DBCONTACTWRITESETTING* request = reinterpret_cast<const DBCONTACTWRITESETTING*>(l);
    if (request == nullptr || request->module == nullptr || request->setting == nullptr)
        return 1;
    HANDLE contact = reinterpret_cast<HANDLE>(w);
    const DBVARIANT& in = request->value;
    DWORD number = 0;
    const char* text = "";
    BYTE type = in.type;
    // Declared outside the switch because text points into it until the Put at the end.
    std::string converted;
    switch (in.type) {
    case DbvtByte: number = in.byteValue; break;
    case DbvtWord: number = in.wordValue; break;
    case DbvtDword: number = in.dwordValue; break;
    case DbvtText:
    case DbvtUtf8: text = in.text ? in.text : ""; break;
    case DbvtWchar: {
        // Kept as UTF-8, as the messenger's database keeps it.
        const WCHAR* wide = reinterpret_cast<const WCHAR*>(in.text);
        std::string bytes;
        for (size_t i = 0; wide != nullptr && wide[i] != 0; ++i) {
            // Low byte first: 0x0416 gives the bytes 16 04.
            bytes += static_cast<char>(wide[i] & 0xFF);
            bytes += static_cast<char>(wide[i] >> 8);
        }
        converted = Utf8OfUtf16(bytes);
        text = converted.c_str();
        type = DbvtUtf8;
        break;
    }
    default: return 1;
    }
    // strlen ends a text at its first zero byte, and a null text was made an empty one above. The
    // service answers 0 for success, the reverse of Put's bool.
    return Put(contact, request->module, request->setting, type, number, text, strlen(text), true) ? 0 : 1;
}

INT_PTR Host::FindFirstService()
{
    long first = WalkFirst();
    return first < 0 ? 0 : reinterpret_cast<INT_PTR>(HandleOf(contacts_[first].id));
}

INT_PTR Host::FindNextService(WPARAM w)
{
    long p = PositionOf(reinterpret_cast<HANDLE>(w));
    long next = p < 0 ? -1 : WalkNext(p);
    return next < 0 ? 0 : reinterpret_cast<INT_PTR>(HandleOf(contacts_[next].id));
}

void Host::SafetyModeService(WPARAM w)
{
    // The record keeps the value as it was passed, while persistence_ gets just 0 or 1.
    safetyModeCalls.push_back(static_cast<int>(w));
    if (persistence_ != nullptr)
        persistence_->SafetyMode(w != 0 ? 1 : 0);
}

}  // namespace devhost
