// What the profile stores promise, run against each: the SQLite profile and
// the messenger's own .dat file, both opened through the one open function,
// and, where a promise is not about a file, the profile of one run that
// lives in memory.
//
// ProfileStoresTest is about the file behind a store, and runs on the two
// file stores only: a memory profile is gone when its run ends (nothing to
// keep across runs, to leave as it was after a kill or a full disk, or to
// open for reading), and it has no path to refuse or folder to miss.
// EveryStoreTest runs on all three.
#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "devhost/profile/memory_store.h"
#include "devhost/profile/profile_store.h"
#include "devhost/text/codepage.h"
#include "host/names.h"
#include "settings/settings.h"
#include "tests/support/fixture.h"
#include "tests/support/profile_runs.h"

using devhost::Host;
using devhost::Value;
using devhost::profile::Access;
using devhost::profile::Changes;
using devhost::profile::CodePageChange;
using devhost::profile::OpenProfileFor;
using devhost::profile::OwnFileAt;
using devhost::profile::OpenProfileStore;
using devhost::profile::OpenStatus;
using devhost::profile::ProfileStore;
using testing_support::ReadFileBytes;

namespace {

// Everything the host holds, contacts in their order: a messenger profile's
// handles are the contacts' places in the file, which a new contact gets
// only once it is stored, so none is shown.
std::string Dump(const Host& host)
{
    return testing_support::DumpHost(host, false);
}

class ProfileStoresTest : public HostTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Path() const { return TempPath(std::string("profile") + GetParam()); }

    std::unique_ptr<ProfileStore> OpenInto(OpenStatus expected = OpenStatus::Opened,
                                           Access access = Access::ReadWrite)
    {
        OpenStatus status;
        std::string error;
        auto store = OpenProfileStore(Path(), 1000, 1252, &status, &error, access);
        EXPECT_EQ(status, expected) << error;
        if (store == nullptr)
            throw std::runtime_error("the profile did not open: " + error);
        host().Reset();
        std::string loadError;
        EXPECT_TRUE(store->LoadInto(host(), &loadError)) << loadError;
        return store;
    }

    void SafetyMode(int on) { testing_support::SetSafetyMode(host(), on); }

    void RunAndKill(const std::function<void()>& body) { testing_support::RunAndKill(body); }

    // A small profile: two contacts and a group, stored.
    std::string MakeProfile()
    {
        auto store = OpenInto(OpenStatus::Created);
        testing_support::AddSmallProfile(host());
        EXPECT_TRUE(store->Close()) << store->Failure();
        return Dump(host());
    }
};

TEST_P(ProfileStoresTest, KeepsContactsInTheirOrderAndEveryValueTypeAcrossRuns)
{
    auto store = OpenInto(OpenStatus::Created);
    HANDLE first = host().AddContact();
    HANDLE second = host().AddContact();
    HANDLE third = host().AddContact();
    host().SetByte(first, "CList", "Hidden", 200);
    host().SetWord(first, "ICQ", "ApparentMode", 40072);
    host().SetDword(first, "ICQ", "UIN", 4294967295u);
    host().SetText(first, "CList", "MyHandle", std::string("Zo\xeb; \"x\" 'y'\x01\xff", 13));
    host().SetText(second, "CList", "Group", "");
    host().SetText(third, "Protocol", "p", "JABBER");
    host().SetText(second, "CList", "Group", "A\\B");   // rewritten: the last value counts
    host().SetText(third, "CList", "MyHandle", std::string(300, 'n'));   // more than a block's first reserve
    host().SetByte(third, "CList", "Hidden", 1);
    host().SetDword(first, "ICQ", "UIN", 7);             // the same size: rewritten in place
    host().AddGroup("Friends");
    host().AddGroup("Friends\\Work");
    host().SetByte(nullptr, ModuleName, ExportMenuSetting, 0);
    std::string before = Dump(host());
    ASSERT_TRUE(store->Close()) << store->Failure();

    store = OpenInto();
    EXPECT_EQ(Dump(host()), before);
    EXPECT_EQ(host().Groups(), (std::vector<std::string>{"Friends", "Friends\\Work"}));
    // The host gives the newest first.
    HANDLE newest = reinterpret_cast<HANDLE>(host().Call(SvcFindFirst, 0, 0));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(host().Find(newest, "Protocol", "p")->text, "JABBER");
    HANDLE added = host().AddContact();
    for (HANDLE c : host().Contacts())
        if (c != added) {
            EXPECT_NE(Host::IdOf(c), Host::IdOf(added)) << "a new contact took an earlier one's handle";
        }
    ASSERT_TRUE(store->Close());
    store = OpenInto();
    EXPECT_EQ(host().ContactCount(), 4);
    store->Close();
}

TEST_P(ProfileStoresTest, WritesWithSafetyModeOffAreKeptOnlyWhenItComesBackOn)
{
    std::string before = MakeProfile();
    RunAndKill([&] {
        auto store = OpenInto();
        SafetyMode(0);
        for (int i = 0; i < 50; ++i) {
            HANDLE c = host().AddContact();
            host().SetDword(c, "ICQ", "UIN", 1000 + i);
        }
        host().AddGroup("New");
    });
    OpenInto()->Close();
    EXPECT_EQ(Dump(host()), before) << "a killed run left part of its changes behind";

    RunAndKill([&] {
        auto store = OpenInto();
        SafetyMode(0);
        HANDLE c = host().AddContact();
        host().SetDword(c, "ICQ", "UIN", 333);
        SafetyMode(1);
    });
    OpenInto()->Close();
    EXPECT_EQ(host().ContactCount(), 3);
}

TEST_P(ProfileStoresTest, AFullDiskLeavesTheProfileAsItWasAndSaysSo)
{
    std::string before = MakeProfile();
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The disk is "full" a little beyond the profile's present size.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto store = OpenInto();
        SafetyMode(0);
        for (int i = 0; i < 5000 && !store->Failed(); ++i) {
            HANDLE c = host().AddContact();
            host().SetDword(c, "ICQ", "UIN", 5000 + i);
            host().SetText(c, "CList", "MyHandle", std::string(100, 'x'));
        }
        SafetyMode(1);
        bool closed = store->Close();
        bool said = store->Failure().find("the profile holds what it held before") != std::string::npos;
        _exit(!closed && said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported as such";
    OpenInto()->Close();
    EXPECT_EQ(Dump(host()), before);
}

TEST_P(ProfileStoresTest, AProfileOpenedForReadingListsAndStaysAsItIs)
{
    std::string before = MakeProfile();
    std::string bytes = ReadFileBytes(Path());
    auto reader = OpenInto(OpenStatus::Opened, Access::ReadOnly);
    EXPECT_EQ(Dump(host()), before);
    // What the plug-in's start writes again changes nothing.
    host().SetText(host().Contacts()[0], "CList", "MyHandle", "Ann");
    EXPECT_FALSE(reader->Failed());
    EXPECT_TRUE(reader->Close());
    EXPECT_EQ(ReadFileBytes(Path()), bytes);
}

TEST_P(ProfileStoresTest, AProfileInAFolderThatDoesNotExistIsNotCreated)
{
    OpenStatus status;
    std::string error;
    std::string path = TempPath(std::string("missing/profile") + GetParam());
    EXPECT_EQ(OpenProfileStore(path, 100, 1252, &status, &error), nullptr);
    EXPECT_EQ(status, OpenStatus::Failed);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(testing_support::FileExists(TempPath("missing")));
}

// The checks of the path both stores make, in the same words.
TEST_P(ProfileStoresTest, APathThatHoldsNoProfileIsRefusedAlike)
{
    const std::string ending = GetParam();
    const std::string folder = TempPath("folder" + ending), pipe = TempPath("pipe" + ending);
    const std::string missing = TempPath("missing" + ending), empty = TempPath("empty" + ending);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    testing_support::WriteFileBytes(empty, "");
    struct {
        const char* name;
        std::string path;
        Access access;
        OpenStatus status;
        std::string says;
    } cases[] = {
        {"a folder", folder, Access::ReadWrite, OpenStatus::NotAProfile,
         "the profile " + folder + " is a folder, not a profile file"},
        {"a pipe", pipe, Access::ReadWrite, OpenStatus::NotAProfile,
         pipe + " is not a regular file, so not a profile; it was left as it is"},
        {"missing, for reading", missing, Access::ReadOnly, OpenStatus::Failed, "there is no profile " + missing},
        {"empty, for reading", empty, Access::ReadOnly, OpenStatus::Failed,
         "the profile " + empty + " is empty: it holds no profile yet; import or add makes one there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStatus status;
        std::string error;
        EXPECT_EQ(OpenProfileStore(c.path, 100, 1252, &status, &error, c.access), nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(error, c.says);
    }
    EXPECT_FALSE(testing_support::FileExists(missing));
    EXPECT_EQ(ReadFileBytes(empty), "");
}

// A run that only shows the profile keeps the plug-in's start-up write in a
// quorbel profile, and leaves the messenger's as it is.
TEST_P(ProfileStoresTest, ARunThatOnlyShowsOpensTheProfileAsItsStoreKeepsOne)
{
    MakeProfile();
    auto store = OpenInto(OpenStatus::Opened, Access::Showing);
    EXPECT_EQ(store->ReadOnly(), std::string(GetParam()) == ".dat");
    EXPECT_TRUE(store->Close());
}

// Each kind of change, and what each file store keeps of it in the next run:
// the quorbel profile everything, the plug-in's start-up write of a listing
// too; the messenger's profile nothing of a listing or an export, only the
// contacts and groups of an import, and the plug-in's own settings and its
// uninstaller entry only for the options.
TEST_P(ProfileStoresTest, WhatAStoreKeepsOfEachKindOfChange)
{
    const bool dat = std::string(GetParam()) == ".dat";
    struct {
        Changes changes;
        bool readOnly, contactKept, pluginsOwnKept;
    } cases[] = {
        {Changes::Nothing, dat, !dat, !dat},
        {Changes::Bookkeeping, dat, !dat, !dat},
        {Changes::Contacts, false, true, !dat},
        {Changes::Settings, false, true, true},
    };
    testing_support::ScopedConfigHome config(TempPath("config"));
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.changes));
        unlink(Path().c_str());
        MakeProfile();
        const std::string before = ReadFileBytes(Path());
        OpenStatus status;
        std::string error;
        auto store = OpenProfileFor(Path(), {c.changes, 0, 1000}, &status, &error);
        ASSERT_NE(store, nullptr) << error;
        host().Reset();
        ASSERT_TRUE(store->LoadInto(host(), &error)) << error;
        EXPECT_EQ(store->ReadOnly(), c.readOnly);
        HANDLE added = host().AddContact();
        host().SetDword(added, "ICQ", "UIN", 222);
        host().SetByte(nullptr, ModuleName, IcqStyleBrSetting, 1);
        host().SetText(nullptr, UninstallModule, ModuleName, ModuleName);
        EXPECT_FALSE(store->Failed()) << "a write the store does not keep is no failure";
        ASSERT_TRUE(store->Close()) << store->Failure();
        if (c.readOnly) {
            EXPECT_TRUE(ReadFileBytes(Path()) == before) << "a store that reads changed its file";
        }

        OpenInto()->Close();
        EXPECT_EQ(host().ContactCount(), c.contactKept ? 3 : 2);
        EXPECT_EQ(host().Find(nullptr, ModuleName, IcqStyleBrSetting).has_value(), c.pluginsOwnKept);
        EXPECT_EQ(host().Find(nullptr, UninstallModule, ModuleName).has_value(), c.pluginsOwnKept);
    }
}

// The files an export must not write over: the profile, by whatever name,
// and what its store keeps beside it; not another store's files.
TEST_P(ProfileStoresTest, AProfilesOwnFilesAreThoseItsStoreKeepsBesideIt)
{
    const bool dat = std::string(GetParam()) == ".dat";
    MakeProfile();
    const std::string name = std::string("profile") + GetParam();
    ASSERT_EQ(symlink(Path().c_str(), TempPath("link").c_str()), 0);
    struct {
        std::string target;
        std::string is;
    } cases[] = {
        {Path(), "the profile itself"},
        {TempPath("link"), "the profile itself"},
        {TempPath("sub/../" + name), "the profile itself"},
        {Path() + "-journal", dat ? "" : "the profile's journal"},
        {Path() + "-wal", dat ? "" : "the profile's WAL file"},
        {TempPath("." + name + ".quorbel-Ab12Cd"), dat ? "the profile's temporary copy" : ""},
        {TempPath("." + name + ".quorbel-notes.txt"), ""},
        {TempPath("other" + std::string(GetParam())), ""},
    };
    ASSERT_EQ(mkdir(TempPath("sub").c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(OwnFileAt(Path(), c.target), c.is);
        // Named by a link, the profile's files are those beside the file it leads to.
        EXPECT_EQ(OwnFileAt(TempPath("link"), c.target), c.is);
    }
}

// A code page set is the one the next run reads the texts in: kept in the
// quorbel profile, and for the messenger's in quorbel's configuration.
TEST_P(ProfileStoresTest, ACodePageSetIsTheOneTheNextRunReadsTheTextsIn)
{
    const bool dat = std::string(GetParam()) == ".dat";
    testing_support::ScopedConfigHome config(TempPath("config"));
    MakeProfile();
    const std::string before = ReadFileBytes(Path());
    OpenStatus status;
    std::string error;
    auto store = OpenProfileFor(Path(), {Changes::Settings, 0, 1000}, &status, &error);
    ASSERT_NE(store, nullptr) << error;
    host().Reset();
    ASSERT_TRUE(store->LoadInto(host(), &error)) << error;
    int cp = 0;
    ASSERT_TRUE(store->TextsCodePage(host(), &cp, &error)) << error;
    EXPECT_EQ(cp, 1252);
    CodePageChange change = store->ChangeCodePage(host(), 1251, false, nullptr);
    EXPECT_EQ(change.outcome, CodePageChange::Outcome::Changed) << change.error;
    EXPECT_EQ(change.keptIn, dat ? TempPath("config") + "/quorbel/messenger-codepages" : "");
    ASSERT_TRUE(store->Close());
    if (dat) {
        EXPECT_TRUE(ReadFileBytes(Path()) == before) << "nothing of quorbel's goes into the messenger's profile";
    }

    store = OpenProfileFor(Path(), {Changes::Nothing, 0, 1000}, &status, &error);
    ASSERT_NE(store, nullptr) << error;
    host().Reset();
    ASSERT_TRUE(store->LoadInto(host(), &error)) << error;
    ASSERT_TRUE(store->TextsCodePage(host(), &cp, &error)) << error;
    EXPECT_EQ(cp, 1251);
    store->Close();
}

INSTANTIATE_TEST_SUITE_P(BothStores, ProfileStoresTest, ::testing::Values(".db", ".dat"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param + 1);
                         });

// The promises of the seam that hold for a profile in memory too: what a run
// asks of its store, whatever keeps it.
class EveryStoreTest : public HostTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SafetyMode(int on) { testing_support::SetSafetyMode(host(), on); }
    bool Memory() const { return std::string(GetParam()) == "memory"; }
    std::string Path() const { return TempPath(std::string("profile") + GetParam()); }

    // A new profile for a run that changes what changes says, loaded into the host.
    std::unique_ptr<ProfileStore> OpenNew(Changes changes)
    {
        std::unique_ptr<ProfileStore> store;
        std::string error;
        if (Memory()) {
            store = devhost::profile::MemoryProfile();
        } else {
            OpenStatus status;
            store = OpenProfileFor(Path(), {changes, 0, 1000}, &status, &error);
            EXPECT_EQ(status, OpenStatus::Created) << error;
            if (store == nullptr)
                throw std::runtime_error("the profile did not open: " + error);
        }
        host().Reset();
        EXPECT_TRUE(store->LoadInto(host(), &error)) << error;
        return store;
    }
};

TEST_P(EveryStoreTest, ANewProfileReadsItsTextsInTheDefaultCodePageAndNeedsNoHint)
{
    testing_support::ScopedConfigHome config(TempPath("config"));
    auto store = OpenNew(Changes::Contacts);
    testing_support::AddSmallProfile(host());
    int cp = 0;
    std::string error;
    ASSERT_TRUE(store->TextsCodePage(host(), &cp, &error)) << error;
    EXPECT_EQ(cp, devhost::DefaultCodePage);
    EXPECT_EQ(store->CodePageHint(host()), "") << "plain ASCII names read alike in every code page";
    EXPECT_TRUE(store->Close()) << store->Failure();
    EXPECT_EQ(store->CloseNote(), "");
}

// Whatever a store keeps, the run sees its own changes, and none of them
// fails: a conversion's import is exported from memory, an export's
// remembered path is read back by the same run.
TEST_P(EveryStoreTest, TheRunSeesEveryChangeItMadeAndNoneFails)
{
    testing_support::ScopedConfigHome config(TempPath("config"));
    for (Changes changes : {Changes::Contacts, Changes::Settings}) {
        SCOPED_TRACE(static_cast<int>(changes));
        unlink(Path().c_str());
        auto store = OpenNew(changes);
        SafetyMode(0);
        testing_support::AddSmallProfile(host());
        host().SetByte(nullptr, ModuleName, IcqStyleBrSetting, 1);
        host().SetText(nullptr, UninstallModule, ModuleName, ModuleName);
        SafetyMode(1);
        EXPECT_EQ(host().ContactCount(), 2);
        EXPECT_EQ(host().Groups(), std::vector<std::string>{"Friends"});
        EXPECT_EQ(host().Find(nullptr, ModuleName, IcqStyleBrSetting)->number, 1u);
        EXPECT_TRUE(host().Find(nullptr, UninstallModule, ModuleName).has_value());
        EXPECT_FALSE(store->Failed());
        EXPECT_TRUE(store->Close()) << store->Failure();
    }
}

// A profile that keeps its code page among its settings refuses a change
// that would make its texts read differently, unless forced, and does not
// count the file names of the plug-in's options; the messenger's profile
// keeps its bytes as they are and its code page elsewhere, so it refuses none.
TEST_P(EveryStoreTest, ACodePageChangeOverTextsBeyondAsciiIsRefusedUnlessForcedWhereTheProfileKeepsIt)
{
    const bool dat = std::string(GetParam()) == ".dat";
    testing_support::ScopedConfigHome config(TempPath("config"));
    auto store = OpenNew(Changes::Settings);
    HANDLE c = host().AddContact();
    host().SetText(nullptr, ModuleName, ClbPathSetting, "/home/z\xe9/in.clb");
    const auto fileNames = [](bool global, const std::string& module, const std::string& setting) {
        return global && module == ModuleName && setting == ClbPathSetting;
    };
    // The file name alone reads the same whatever the code page.
    CodePageChange change = store->ChangeCodePage(host(), 1250, false, fileNames);
    EXPECT_EQ(change.outcome, CodePageChange::Outcome::Changed);
    EXPECT_EQ(change.changedTexts, 0);

    host().SetText(c, "CList", "MyHandle", "Zo\xeb");
    change = store->ChangeCodePage(host(), 1251, false, fileNames);
    int cp = 0;
    std::string error;
    ASSERT_TRUE(store->TextsCodePage(host(), &cp, &error)) << error;
    if (dat) {
        EXPECT_EQ(change.outcome, CodePageChange::Outcome::Changed);
        EXPECT_EQ(change.changedTexts, 0);
    } else {
        EXPECT_EQ(change.outcome, CodePageChange::Outcome::Refused);
        EXPECT_EQ(change.from, 1250);
        EXPECT_EQ(change.changedTexts, 1);
        EXPECT_EQ(change.firstName, "CList/MyHandle of contact " + std::to_string(Host::IdOf(c)));
        EXPECT_EQ(change.firstBytes, "Zo\xeb");
        EXPECT_EQ(cp, 1250) << "a refused change changed the code page";

        change = store->ChangeCodePage(host(), 1251, true, fileNames);
        EXPECT_EQ(change.outcome, CodePageChange::Outcome::Changed);
        EXPECT_EQ(change.changedTexts, 1);
        ASSERT_TRUE(store->TextsCodePage(host(), &cp, &error)) << error;
        EXPECT_EQ(cp, 1251);
        EXPECT_EQ(store->ChangeCodePage(host(), 1251, false, fileNames).outcome, CodePageChange::Outcome::Already);
    }
    EXPECT_TRUE(store->Close()) << store->Failure();
}

INSTANTIATE_TEST_SUITE_P(AllStores, EveryStoreTest, ::testing::Values(".db", ".dat", "memory"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '.' ? info.param + 1 : info.param);
                         });

}  // namespace
