// The messenger's profile as the stand-in's store.
#include "devhost/profile/dat_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "devhost/profile/dat_leftovers.h"
#include "devhost/profile/file_attributes.h"
#include "devhost/profile/kept_codepage.h"
#include "devhost/profile/open_elsewhere.h"
#include "devhost/profile/paths.h"
#include "devhost/profile/profile_file.h"
#include "devhost/profile/own_files.h"
#include "devhost/profile/write_lease.h"
#include "devhost/text/codepage.h"
#include "devhost/text/system_conversion.h"
#include "devhost/text/user_codepage.h"
#include "host/names.h"

namespace devhost::profile {

namespace {

WriteStepHook& StepHook()
{
    static WriteStepHook hook;
    return hook;
}

void Step(WriteStep step)
{
    if (StepHook())
        StepHook()(step);
}

// rename(2) that swaps the two names, or that keeps an existing file at to:
// the C library of the oldest systems this builds on has no wrapper.
int Rename2(const char* from, const char* to, unsigned flags)
{
#ifdef SYS_renameat2
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
#else
    errno = ENOSYS;
    return -1;
#endif
}
constexpr unsigned RenameNoReplace = 1;   // RENAME_NOREPLACE
constexpr unsigned RenameExchange = 2;    // RENAME_EXCHANGE

// Whether a file's contents are as they were: its size and the time of its
// last write (a rename, which this run makes, changes neither).
bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool WriteAll(int fd, uint64_t ofs, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = pwrite(fd, data, size, static_cast<off_t>(ofs));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        ofs += static_cast<uint64_t>(n);
    }
    return true;
}

// Copies size bytes of from into to, in the kernel where it can, a part at
// a time; between the parts, goOn tells whether to go on.
template <typename GoOn>
bool CopyFile(int from, int to, const unsigned char* mapped, size_t size, GoOn goOn)
{
    constexpr size_t Part = size_t{8} << 20;
    loff_t in = 0, out = 0;
    bool inKernel = true;
    while (static_cast<size_t>(in) < size) {
        const size_t part = std::min(Part, size - static_cast<size_t>(in));
        if (inKernel) {
            ssize_t n = copy_file_range(from, &in, to, &out, part, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            // Nothing copied: a file cut short under the copy, or a kernel
            // that copies none; the mapping reads zeros past a cut.
            inKernel = n > 0;
        }
        if (!inKernel) {
            if (!WriteAll(to, static_cast<uint64_t>(in), reinterpret_cast<const char*>(mapped) + in, part))
                return false;
            in += static_cast<loff_t>(part);
            out = in;
        }
        if (!goOn())
            return true;
    }
    return true;
}

// What the host gives an ANSI read of a UTF-8 text, so that the group list
// keeps its numbers and no write of the plug-in takes the place of the text;
// *fits tells whether the read is the whole text.
std::string Lossy(const std::string& utf8, int codePage, bool* fits = nullptr)
{
    return AnsiOfUtf8(utf8, codePage, fits);
}

// The texts a command shows or writes: contact names (the user's, or the
// protocol's nickname) and groups.
bool IsNameOrGroup(const std::string& module, const std::string& setting)
{
    return module == GroupsModule || setting == NickSetting ||
           (module == ClistModule && (setting == MyHandleSetting || setting == GroupSetting));
}

// The plug-in's own settings and its uninstaller entry, on the null contact.
bool IsPluginsOwn(DWORD id, const char* module)
{
    return id == 0 && (strcmp(module, ModuleName) == 0 || strcmp(module, UninstallModule) == 0);
}

// One line for them all, naming a few.
std::string UnheldSummary(const std::vector<std::string>& texts, int codePage)
{
    constexpr size_t Named = 3;
    std::string named;
    for (size_t i = 0; i < texts.size() && i < Named; ++i)
        named += (i == 0 ? "\"" : ", \"") + texts[i] + "\"";
    if (texts.size() > Named)
        named += " and " + std::to_string(texts.size() - Named) + " more";
    const bool one = texts.size() == 1;
    return (one ? "the name or group " + named + " is a UTF-8 text that "
                : std::to_string(texts.size()) + " names and groups are UTF-8 texts that ") +
           CodePageName(codePage) + " cannot hold" + (one ? "" : " (" + named + ")") +
           ": they show with a ? for each character it lacks, and stay in the file as they are";
}

// The refusal of the profile at path for the fault the reader found.
Refusal Refused(const std::string& path, const dat::Fault& fault)
{
    const std::string unreadable = path + " is not a profile this program can read: " + fault.message + LeftAsItIs;
    switch (fault.status) {
    case dat::FaultStatus::NotAProfile: return {OpenStatus::NotAProfile, unreadable};
    case dat::FaultStatus::OtherVersion: return {OpenStatus::NewerSchema, unreadable};
    case dat::FaultStatus::BadHeader: return {OpenStatus::Damaged, unreadable};
    case dat::FaultStatus::Damaged: break;
    }
    return {OpenStatus::Damaged, "the profile " + path + " is damaged: " + fault.message + LeftAsItIs};
}

// The offsets of the contact chain, as far as its records read well and
// no further than the used space could hold: the contacts a walk of the
// profile meets, in its order, or fewer when the walk will find the chain
// broken and say why.
std::vector<uint32_t> ContactChain(dat::View file, const dat::Header& header)
{
    const dat::View used = dat::UsedSpace(file, header);
    const size_t most = used.size / dat::ContactSize;
    std::vector<uint32_t> chain;
    chain.reserve(header.contactCount < most ? header.contactCount : 0);
    dat::Fault fault;
    dat::ContactRecord record;
    for (uint32_t c = header.ofsFirstContact;
         c != 0 && chain.size() < most && dat::ReadContact(used, c, &record, &fault); c = record.ofsNext)
        chain.push_back(c);
    return chain;
}

}  // namespace

std::string UnheldWarning(const std::vector<std::string>& texts, int codePage)
{
    return UnheldSummary(texts, codePage);
}

DatStore::~DatStore()
{
    Unmap();
    if (fd_ >= 0)
        close(fd_);
}

void DatStore::SetWriteStepHook(WriteStepHook hook)
{
    StepHook() = std::move(hook);
}

void DatStore::Unmap()
{
    map_.Unmap();
}

std::unique_ptr<DatStore> DatStore::Open(const std::string& path, int busyTimeoutMs, int codePage,
                                         OpenStatus* status, std::string* error, Access access, const DatRun& how)
{
    const bool writing = access == Access::ReadWrite;
    std::unique_ptr<DatStore> store(new DatStore);
    store->path_ = path;
    store->codePage_ = codePage;
    store->how_ = how;
    store->readOnly_ = !writing;
    Refusal why;
    auto refuse = [&](OpenStatus s, const std::string& message) {
        *status = s;
        *error = message;
        return nullptr;
    };

    ProfileFile file;
    if (!LookAtProfileFile(path, writing, &file, &why))
        return refuse(why.status, why.message);
    const bool exists = file.exists;
    if (writing) {
        // The new profile is written beside the file, in the folder its path names.
        std::string folder = FolderOf(path);
        struct stat there;
        if (stat(folder.c_str(), &there) != 0 || !S_ISDIR(there.st_mode))
            return refuse(OpenStatus::Failed, "cannot " + std::string(exists ? "open" : "create") + " the profile " +
                                                  path + ": its folder " + folder + " is not there");
        if (!RefuseUnwritable(path, exists, folder, &why))
            return refuse(why.status, why.message);
    }
    store->busyMs_ = busyTimeoutMs;

    // The file is locked, then checked to be still the one at path: a run
    // that finished meanwhile may have put a new profile in its place. A run
    // that waits for the lock does not keep the file open meanwhile, so that
    // the write of the run before it is not taken for another program's open.
    // A profile not made yet is nobody's to lock: it appears whole, or not.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    for (int changes = 0; exists;) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return refuse(OpenStatus::Failed, "cannot open the profile " + path + ": " + strerror(errno));
        if (flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= until)
                return refuse(OpenStatus::Busy, "the profile " + path + " is in use by another run of quorbel; "
                                                "try again when it has finished");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        struct stat held, now;
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
            held.st_dev == now.st_dev) {
            store->fd_ = fd;
            store->read_ = held;
            break;
        }
        close(fd);
        if (++changes > 10)
            return refuse(OpenStatus::Busy, "the profile " + path + " keeps changing under this run");
    }

    store->target_ = ResolvedPlace(path).string();
    RemoveLeftovers(store->target_);

    // The messenger writes its profile in place: a new file put in its place
    // would lose all it writes from then on.
    if (writing && exists) {
        std::string inUse = WhyNotWritable(path, store->fd_);
        if (!inUse.empty())
            return refuse(OpenStatus::InUse, inUse);
    } else if (exists && OpenElsewhereByLease(store->fd_) == LeaseAnswer::Taken) {
        NoteOpenNowhereElse(store->read_.st_dev, store->read_.st_ino);
    }

    // A missing file, or an empty one that nobody holds (what a killed run
    // of an earlier quorbel left), becomes a new profile.
    store->isNew_ = !exists || store->read_.st_size == 0;
    if (store->isNew_)
        store->fresh_ = dat::NewProfileBytes();
    if (!store->Read(&why))
        return refuse(why.status, why.message);
    *status = store->isNew_ ? OpenStatus::Created : OpenStatus::Opened;
    error->clear();
    return store;
}

bool DatStore::Read(Refusal* why)
{
    Unmap();
    if (!fresh_.empty()) {
        bytes_ = {reinterpret_cast<const unsigned char*>(fresh_.data()), fresh_.size()};
    } else {
        if (!map_.Map(fd_, static_cast<size_t>(read_.st_size))) {
            *why = {OpenStatus::Failed, "cannot read the profile " + path_ + ": " + strerror(errno)};
            return false;
        }
        bytes_ = {map_.Data(), map_.Size()};
    }
    // Opened for reading only, the profile is checked by the one walk that
    // loads it; else the whole profile, its history too, is checked now,
    // before a change is made, and that walk notes where the settings blocks
    // lie, so that the load reads only them.
    dat::Fault fault;
    if (!dat::ReadHeader(bytes_, &loaded_.header, &fault)) {
        *why = Refused(path_, fault);
        return false;
    }
    checked_ = !readOnly_;
    if (!checked_)
        return true;
    const bool fine = dat::CheckProfile(bytes_, &loaded_, &fault, &blocks_);
    blocksNoted_ = fine;
    if (ChangedSinceRead()) {
        *why = {OpenStatus::Failed, ChangedRefusal()};
        return false;
    }
    if (!fine) {
        *why = Refused(path_, fault);
        return false;
    }
    return true;
}

bool DatStore::ChangedSinceRead() const
{
    if (fd_ < 0)
        return false;
    // Another file put at the profile's path (a backup moved back, say) is
    // a change too: it is not the file this run read.
    struct stat now, there;
    return map_.Cut() || fstat(fd_, &now) != 0 || !SameState(now, read_) || stat(target_.c_str(), &there) != 0 ||
           there.st_ino != now.st_ino || there.st_dev != now.st_dev;
}

std::string DatStore::ChangedRefusal() const
{
    return "the profile " + path_ + " was cut short or changed by another program while this run read it; "
           "nothing of this run was stored, the profile holds what that program left";
}

bool DatStore::HostValue(const dat::Block& block, const dat::Setting& s, BYTE* type, DWORD* number)
{
    *number = 0;
    switch (s.type) {
    case dat::TypeByte: *type = DbvtByte; *number = dat::NumberOf(s); return true;
    case dat::TypeWord: *type = DbvtWord; *number = dat::NumberOf(s); return true;
    case dat::TypeDword: *type = DbvtDword; *number = dat::NumberOf(s); return true;
    case dat::TypeAnsi: *type = DbvtText; return true;
    case dat::TypeUtf8: {
        // The host keeps the text as UTF-8, as the messenger's database
        // does, and gives an ANSI read of it in the code page.
        *type = DbvtUtf8;
        // Only names and groups are shown or written by a command; the
        // other modules' texts stay in the file unseen.
        bool fits = true;
        if (IsNameOrGroup(block.module, s.name) &&
            !std::all_of(s.value.begin(), s.value.end(), [](char ch) { return (ch & 0x80) == 0; }))
            Lossy(s.value, codePage_, &fits);
        if (!fits)
            unheld_.push_back(block.module == GroupsModule && !s.value.empty() ? s.value.substr(1) : s.value);
        return true;
    }
    default: return false;   // blobs and types the host does not hold stay in the file only
    }
}

bool DatStore::LoadInto(Host& host, std::string* error)
{
    return Load(host, nullptr, error);
}

bool DatStore::LoadShown(Host& host, SettingFilter needs, std::string* error)
{
    return Load(host, needs, error);
}

bool DatStore::Load(Host& host, SettingFilter needs, std::string* error)
{
    host.SetPersistence(nullptr);
    // The host reads the profile's UTF-8 texts in its code page.
    host.SetCodePage(codePage_);
    warnings_.clear();
    unheld_.clear();
    offsets_.clear();
    const uint32_t user = loaded_.header.ofsUser;
    // The host gives its contacts the newest first, the last added: the
    // chain's tail goes in first, before the walk gives their settings.
    std::vector<uint32_t> chain;
    if (checked_)
        for (const dat::Contact& c : loaded_.contacts)
            chain.push_back(c.at);
    else
        chain = ContactChain(bytes_, loaded_.header);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c)
        host.AddContactWithId(*c);
    // Each name a block holds is asked of needs and given its key once: the
    // same names come contact after contact, mostly in the same order, so
    // the search starts after the name found last. A key is made when the
    // name's first value the host holds is stored, as a store by name makes it.
    struct Name {
        bool global;
        uint32_t module;
        std::string setting;
        bool wanted;
        uint32_t key;
    };
    std::vector<Name> names;
    size_t after = 0;
    auto nameOf = [&](bool global, const dat::Block& block, const dat::Setting& s) -> Name& {
        for (size_t n = 0, i = after; n < names.size(); ++n, i = i + 1 == names.size() ? 0 : i + 1) {
            Name& known = names[i];
            if (known.module == block.record.ofsModuleName && known.global == global && known.setting == s.name) {
                after = i + 1 == names.size() ? 0 : i + 1;
                return known;
            }
        }
        names.push_back({global, block.record.ofsModuleName, s.name,
                         needs == nullptr || needs(global, block.module, s.name), NameTable::None});
        after = 0;
        return names.back();
    };
    dat::SettingSink give = [&](const dat::Contact& contact, const dat::Block& block, const dat::Setting& s) {
        const bool global = contact.at == user;
        Name& name = nameOf(global, block, s);
        BYTE type = 0;
        DWORD number = 0;
        if (!name.wanted || !HostValue(block, s, &type, &number))
            return;
        if (name.key == NameTable::None)
            name.key = host.NameKey(block.module.c_str(), s.name.c_str());
        const bool text = type == DbvtText || type == DbvtUtf8;
        host.SetLoaded(global ? nullptr : Host::HandleOf(contact.at), name.key, type, number,
                       text ? s.value.data() : "", text ? s.value.size() : 0);
    };
    dat::Profile walked;
    dat::Fault fault;
    bool walkedWell = true;
    if (checked_ && blocksNoted_) {
        // The walk at open checked it all: its blocks are read where it found them.
        std::unordered_map<uint32_t, std::string> modules;
        for (const auto& m : loaded_.modules)
            modules.emplace(m.first, m.second);
        const dat::View used = dat::UsedSpace(bytes_, loaded_.header);
        dat::Contact owner;
        dat::Block block;
        for (size_t i = 0; i < blocks_.size(); ++i) {
            const dat::BlockPlace& place = blocks_[i];
            // The places are known in advance: the memory is asked for the
            // blocks a few places on while this one is read.
            constexpr size_t Ahead = 8;
            if (i + Ahead < blocks_.size() && uint64_t{blocks_[i + Ahead].at} + 128 <= used.size) {
                __builtin_prefetch(used.data + blocks_[i + Ahead].at);
                __builtin_prefetch(used.data + blocks_[i + Ahead].at + 64);
            }
            owner.at = place.owner;
            block.at = place.at;
            auto name = modules.end();
            walkedWell = dat::ReadSettings(used, place.at, &block.record, &block.settings, &fault) &&
                         (name = modules.find(block.record.ofsModuleName)) != modules.end();
            if (!walkedWell) {
                fault.message = "the settings block at offset " + std::to_string(place.at) + " reads otherwise than "
                                "when the profile was opened";
                break;
            }
            block.module = name->second;
            for (const dat::Setting& s : block.settings)
                give(owner, block, s);
        }
        walked = std::move(loaded_);
    } else {
        // Opened for reading only, this walk is the one that checks the profile.
        walkedWell = dat::WalkProfile(bytes_, &walked, &fault, give);
    }
    // A load after this one walks the profile as it then is.
    blocksNoted_ = false;
    blocks_ = {};
    if (ChangedSinceRead()) {
        *error = ChangedRefusal();
        return false;
    }
    if (!walkedWell) {
        *error = checked_ ? "cannot read the profile " + path_ + ": " + fault.message : Refused(path_, fault).message;
        return false;
    }
    if (!unheld_.empty())
        warnings_.push_back(UnheldSummary(unheld_, codePage_));
    loaded_ = std::move(walked);
    // Opened for reading, the profile is never changed.
    if (readOnly_)
        return true;
    offsets_[0] = user;
    for (const dat::Contact& c : loaded_.contacts)
        offsets_[c.at] = c.at;
    editor_ = std::make_unique<dat::Editor>(bytes_, std::move(loaded_));
    host.SetPersistence(this);
    return true;
}

void DatStore::Fail(const std::string& what, const std::string& why)
{
    failed_ = true;
    failure_ = "could not store " + what + " in the profile " + path_ + ": " + why +
               "; nothing of it was written, the profile holds what it held before";
}

void DatStore::ContactAdded(DWORD id)
{
    if (failed_)
        return;
    // Opened for reading, the profile takes what the plug-in's start writes
    // (its uninstaller entry) in the host's memory only.
    if (readOnly_)
        return;
    uint32_t at = editor_->AddContact();
    if (at == 0) {
        Fail("a new contact", "the profile would grow past 2 GB, more than the messenger can open");
        return;
    }
    offsets_[id] = at;
}

void DatStore::SettingWritten(DWORD id, const char* module, const char* setting, const Value& value)
{
    if (failed_ || readOnly_ || (!how_.pluginsOwnKept && IsPluginsOwn(id, module)))
        return;
    auto contact = offsets_.find(id);
    auto what = [&] { return std::string("the setting ") + module + "/" + setting; };
    if (contact == offsets_.end()) {
        Fail(what(), "its contact is not in the profile");
        return;
    }
    uint8_t type = 0;
    std::string bytes;
    switch (value.type) {
    case DbvtByte: type = dat::TypeByte; break;
    case DbvtWord: type = dat::TypeWord; break;
    case DbvtDword: type = dat::TypeDword; break;
    case DbvtText: type = dat::TypeAnsi; bytes = value.text; break;
    case DbvtUtf8: type = dat::TypeUtf8; bytes = value.text; break;
    default: return;
    }
    if (type < dat::VariableLength)
        bytes = dat::FixedValue(type, value.number);
    // A text the profile holds as UTF-8 that reads the same stays as it is.
    const std::string moduleName(module), settingName(setting);
    dat::Editor::Held held;
    if (editor_->Find(contact->second, moduleName, settingName, &held)) {
        if ((held.type == type && held.value == bytes) ||
            (held.type == dat::TypeUtf8 && type == dat::TypeAnsi && Lossy(std::string(held.value), codePage_) == bytes))
            return;
    }
    std::string error;
    if (!editor_->WriteSetting(contact->second, moduleName, settingName, type, bytes, &error)) {
        Fail(what(), error);
        return;
    }
}

void DatStore::SafetyMode(int on)
{
    // Safety mode off gathers an import's writes; they are stored together
    // when it comes back on.
    if (on != 0)
        Commit();
}

bool DatStore::TakeOverOwnerAndMode(int out, std::string* why)
{
    struct stat made;
    if (fstat(out, &made) != 0) {
        *why = strerror(errno);
        return false;
    }
    if (fd_ < 0) {
        // A new profile: as a new file is made.
        mode_t mask = umask(0);
        umask(mask);
        if (fchmod(out, 0666 & ~mask) != 0) {
            *why = strerror(errno);
            return false;
        }
        return true;
    }
    struct stat old;
    if (fstat(fd_, &old) != 0) {
        *why = strerror(errno);
        return false;
    }
    if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) && fchown(out, old.st_uid, old.st_gid) != 0) {
        // A profile given to whoever ran this (root, say) could no longer be
        // opened by its user: the old one stays.
        *why = "the new profile cannot be given the owner and group of the old one (" +
               std::string(strerror(errno)) + ")";
        return false;
    }
    if (fchmod(out, old.st_mode & 07777) != 0) {
        *why = strerror(errno);
        return false;
    }
    // After the mode: the access list holds the group's bits too.
    return CopyExtendedAttributes(fd_, out, why);
}

bool DatStore::ReplaceProfile(const std::string& tmp, bool leased, std::string* why)
{
    if (fd_ < 0) {
        // A profile that another program made meanwhile is not overwritten.
        if (Rename2(tmp.c_str(), target_.c_str(), RenameNoReplace) == 0)
            return true;
        if (errno == EEXIST) {
            *why = "another program made the profile meanwhile";
            return false;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        if (link(tmp.c_str(), target_.c_str()) != 0) {
            if (errno == EEXIST)
                *why = "another program made the profile meanwhile";
            return false;
        }
        unlink(tmp.c_str());
        return true;
    }
    // Leased, the old file stays at tmp until the lease shows nobody waits
    // for it: then it could still be put back.
    if (leased && Rename2(tmp.c_str(), target_.c_str(), RenameExchange) == 0)
        return true;
    return rename(tmp.c_str(), target_.c_str()) == 0;
}

DatStore::Attempt DatStore::WriteOnce(std::string* heldBy)
{
    WriteLease lease;
    if (fd_ >= 0) {
        switch (lease.Take(fd_)) {
        case LeaseAnswer::Taken: break;
        case LeaseAnswer::HeldElsewhere:
            *heldBy = NamedHolders(path_, read_);
            if (!heldBy->empty()) {
                failed_ = true;
                failure_ = *heldBy + "; nothing of this run was stored, the profile holds what it held before";
                return Attempt::Failed;
            }
            // Nobody to name: another run of quorbel that opened it for a
            // moment, perhaps; tried again while the file is as it was.
            *heldBy = UnnamedHolder(path_, read_);
            return Attempt::OpenedMeanwhile;
        case LeaseAnswer::Unavailable: {
            // The search alone, just before the copy, as far as it sees.
            std::string inUse = WhyNotWritableUnleased(path_, read_, lease.Error());
            if (!inUse.empty()) {
                failed_ = true;
                failure_ = inUse + "; nothing of this run was stored, the profile holds what it held before";
                return Attempt::Failed;
            }
            break;
        }
        }
    }
    const bool leased = lease.Held();
    if (ChangedSinceRead()) {
        failed_ = true;
        failure_ = ChangedRefusal();
        return Attempt::Failed;
    }
    Step(WriteStep::BeforeCopy);
    if (lease.Broken())
        return Attempt::OpenedMeanwhile;

    // Written where the profile really lives, through any link to it.
    std::string folder = FolderOf(target_);
    std::string pattern = LeftoverPattern(target_);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int out = mkstemp(name.data());
    if (out < 0) {
        Fail("the changes", std::string("cannot make the new profile beside it: ") + strerror(errno));
        return Attempt::Failed;
    }
    std::string tmp(name.data());
    auto discard = [&](int fd, const std::string& at) {
        close(fd);
        unlink(at.c_str());
    };
    // Locked from the start: a run that finds it knows it is not a leftover.
    bool fine = flock(out, LOCK_EX | LOCK_NB) == 0;
    bool opened = false;
    bool firstPart = true;
    if (fresh_.empty()) {
        fine = CopyFile(fd_, out, bytes_.data, bytes_.size, [&] {
            if (firstPart)
                Step(WriteStep::DuringCopy);
            firstPart = false;
            opened = lease.Broken();
            return !opened;
        });
    } else {
        fine = WriteAll(out, 0, fresh_.data(), fresh_.size());
    }
    if (opened) {
        discard(out, tmp);
        return Attempt::OpenedMeanwhile;
    }
    editor_->ForEachChange([&](uint64_t ofs, const char* data, size_t size) {
        if (fine)
            fine = WriteAll(out, ofs, data, size);
    });
    size_t size = editor_->FinalSize();
    if (fine)
        fine = ftruncate(out, static_cast<off_t>(size)) == 0;
    std::string why;
    if (fine)
        fine = TakeOverOwnerAndMode(out, &why);
    if (fine)
        fine = fsync(out) == 0;
    // The new file as this run wrote it: what a program writes into it once
    // it is in place is a change the next write must not overwrite.
    struct stat written;
    if (fine)
        fine = fstat(out, &written) == 0;
    if (!fine) {
        if (why.empty())
            why = strerror(errno);
        discard(out, tmp);
        Fail("the changes", why);
        return Attempt::Failed;
    }
    Step(WriteStep::AfterFlush);
    if (ChangedSinceRead()) {
        discard(out, tmp);
        failed_ = true;
        failure_ = ChangedRefusal();
        return Attempt::Failed;
    }
    if (lease.Broken()) {
        discard(out, tmp);
        return Attempt::OpenedMeanwhile;
    }
    Step(WriteStep::BeforeRename);
    if (lease.Broken()) {
        discard(out, tmp);
        return Attempt::OpenedMeanwhile;
    }
    if (!ReplaceProfile(tmp, leased, &why)) {
        if (why.empty())
            why = strerror(errno);
        discard(out, tmp);
        Fail("the changes", why);
        return Attempt::Failed;
    }
    Step(WriteStep::AfterRename);
    struct stat atTmp;
    const bool swapped = leased && stat(tmp.c_str(), &atTmp) == 0 && atTmp.st_ino == read_.st_ino &&
                         atTmp.st_dev == read_.st_dev;
    if (swapped && lease.Broken()) {
        // A program waits to open the old file: it goes back in its place
        // before the lease lets that program go on.
        if (Rename2(tmp.c_str(), target_.c_str(), RenameExchange) == 0) {
            discard(out, tmp);
            return Attempt::OpenedMeanwhile;
        }
    }
    if (swapped)
        unlink(tmp.c_str());
    lease.Release();
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    if (fd_ >= 0)
        close(fd_);
    fd_ = out;
    fresh_.clear();
    // The editor goes on from the new file, which holds what it knows.
    Unmap();
    read_ = written;
    dat::Header header;
    dat::Fault fault;
    if (!map_.Map(fd_, size)) {
        Fail("the changes after these", std::string("the new profile cannot be read: ") + strerror(errno));
        return Attempt::Failed;
    }
    bytes_ = {map_.Data(), map_.Size()};
    if (!dat::ReadHeader(bytes_, &header, &fault) || header.ofsFileEnd != editor_->header().ofsFileEnd) {
        Fail("the changes after these", "the new profile reads back wrongly: " + fault.message);
        return Attempt::Failed;
    }
    editor_->Rebase(bytes_);
    return Attempt::Written;
}

bool DatStore::Commit()
{
    if (failed_ || editor_ == nullptr || !editor_->Changed())
        return !failed_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs_);
    for (;;) {
        std::string heldBy;
        switch (WriteOnce(&heldBy)) {
        case Attempt::Written: return true;
        case Attempt::Failed: return false;
        case Attempt::OpenedMeanwhile: break;
        }
        // The old profile is as it was; what the program that opened it
        // does with it decides.
        if (ChangedSinceRead()) {
            failed_ = true;
            failure_ = ChangedRefusal();
            return false;
        }
        if (std::chrono::steady_clock::now() >= until) {
            if (heldBy.empty()) {
                std::string named = NamedHolders(path_, read_);
                heldBy = named.empty() ? "the profile " + path_ + " was opened by another program while this run "
                                         "wrote it"
                                       : named;
            }
            failed_ = true;
            failure_ = heldBy + "; nothing of this run was stored, the profile holds what it held before";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool DatStore::Close()
{
    bool stored = Commit();
    // A new profile that this run wrote is read in the run's code page from
    // then on.
    const bool madeNew = isNew_ && fresh_.empty();
    Unmap();
    editor_.reset();
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    closeNote_.clear();
    if (madeNew && how_.codePageGiven)
        KeepCodePage(path_, codePage_, &closeNote_);
    return stored && !failed_;
}

bool DatStore::TextsCodePage(const Host&, int* cp, std::string*) const
{
    *cp = codePage_;
    return true;
}

CodePageChange DatStore::ChangeCodePage(Host&, int to, bool, SettingFilter)
{
    // The bytes are the messenger's, and a text it keeps as UTF-8 reads the
    // same in any code page: nothing to refuse.
    CodePageChange change;
    change.from = codePage_;
    if (!KeepCodePage(path_, to, &change.error)) {
        change.outcome = CodePageChange::Outcome::Failed;
        return change;
    }
    change.keptIn = KeptCodePagesPath();
    return change;
}

std::string DatStore::CodePageHint(const Host& host) const
{
    return how_.codePageGiven ? "" : KeepCodePageHint(host, path_, !warnings_.empty());
}

std::string DatStore::CodePageNote(int cp) const
{
    return "Texts read in code page " + std::to_string(cp) + " (" + CodePageName(cp) + ").";
}

std::string DatStore::OwnFileAt(const std::string& profilePath, const std::string& target)
{
    static const SideFile itself[] = {{"", "the profile itself"}};
    std::string which = SideFileAt(profilePath, target, itself, 1);
    if (!which.empty())
        return which;
    // The next run that opens the profile would take it for a killed run's leftover, and remove it.
    const std::filesystem::path place = ResolvedPlace(target), profile = ResolvedPlace(profilePath);
    if (place.parent_path() == profile.parent_path() && IsLeftoverName(profile.string(), place.filename().string()))
        return "the profile's temporary copy";
    return "";
}

}  // namespace devhost::profile
