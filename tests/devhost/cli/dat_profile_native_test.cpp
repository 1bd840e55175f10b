// The `quorbel` program on the messenger's own profile: a broken one refused, a new one used as an SQLite one is.
#include <filesystem>
#include <string>
#include <vector>

#include "devhost/cli/exit_codes.h"
#include "tests/support/cli_run.h"
#include "tests/support/dat_profiles.h"

namespace {

using cli_tests::Example;
using quorbel_cli::ExitFailed;
using quorbel_cli::ExitLineProblems;
using testing_support::Finish;
using testing_support::Outcome;
using testing_support::Parse;
using testing_support::ReadFileBytes;

namespace dat = devhost::profile::dat;

using DatProfileTest = MessengerProfileTest;

// The command line, with quorbel's own configuration in the test's folder.
Outcome Quorbel(const std::vector<std::string>& args)
{
    auto child = cli_tests::Spawn(args, {{"XDG_CONFIG_HOME", testing::TempDir() + "/quorbel-config-of-dat-tests"}});
    return Finish(child);
}

TEST_F(DatProfileTest, ABrokenProfileIsRefusedAndLeftAsItIs)
{
    for (const testing_support::BrokenDat& c : testing_support::BrokenDats(original_)) {
        SCOPED_TRACE(c.name);
        std::string path = WriteTemp("bad.dat", c.bytes);
        // The command line says so and stops with 1.
        Outcome o = Quorbel({"--profile", path, "import", Example("contacts.clb")});
        EXPECT_EQ(o.exit, ExitFailed) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // A listing opens it for reading only, checks it in the walk that
        // reads it, and refuses it in the same words.
        o = Quorbel({"--profile", path, "contacts"});
        EXPECT_EQ(o.exit, ExitFailed) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1)
            << "a file was left beside it";
    }
}

// The command line on a messenger's profile: a new one made by an import,
// exported to the same bytes as an SQLite profile after the same import;
// the code page comes from --codepage or quorbel's own configuration, and
// nothing of quorbel's goes in.
TEST_F(DatProfileTest, TheCommandLineWorksOnAMessengersProfileAsOnItsOwn)
{
    std::string dat = TempPath("new.dat"), db = TempPath("own.db");
    for (const std::string& profile : {dat, db}) {
        SCOPED_TRACE(profile);
        EXPECT_EQ(Quorbel({"--profile", profile, "--codepage", "1251", "import", Example("contacts-1251.clb")}).exit,
                  ExitLineProblems);
        EXPECT_EQ(Quorbel({"--profile", profile, "add", "JABBER", "a@b.org", "A", "Jab"}).exit, 0);
        EXPECT_EQ(Quorbel({"--profile", profile, "export", profile + ".cdb"}).exit, 0);
        EXPECT_EQ(Quorbel({"--profile", profile, "export", "--clb", profile + ".clb"}).exit, 0);
    }
    EXPECT_EQ(ReadFileBytes(dat + ".cdb"), ReadFileBytes(db + ".cdb"));
    EXPECT_EQ(ReadFileBytes(dat + ".clb"), ReadFileBytes(db + ".clb"));
    EXPECT_GT(ReadFileBytes(dat + ".cdb").size(), 100u);

    const dat::Profile p = Parse(ReadFileBytes(dat));
    for (const auto& m : p.modules)
        EXPECT_NE(m.second, "Host") << "quorbel's own code page went into the messenger's profile";
    // The code page is kept in quorbel's own configuration, by the profile's
    // path: the one the profile was made with, then the one set.
    const std::string before = ReadFileBytes(dat);
    EXPECT_EQ(Quorbel({"--profile", dat, "codepage"}).out, "1251\n");
    EXPECT_EQ(Quorbel({"--profile", dat, "codepage", "1252"}).exit, 0);
    EXPECT_EQ(Quorbel({"--profile", dat, "codepage"}).out, "1252\n");
    Outcome o = Quorbel({"--profile", dat, "codepage", "1251"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("not in the profile"), std::string::npos) << o.out;
    EXPECT_EQ(Quorbel({"--profile", dat, "codepage"}).out, "1251\n");
    EXPECT_EQ(Quorbel({"--profile", dat, "contacts"}).out, Quorbel({"--profile", dat, "--codepage", "1251", "contacts"}).out);
    EXPECT_EQ(ReadFileBytes(dat), before);
    EXPECT_EQ(Quorbel({"--profile", db, "codepage"}).out, "1252\n") << "the SQLite profile keeps its own";
    EXPECT_EQ(Quorbel({"--profile", dat, "codepage", "1252"}).exit, 0);
    EXPECT_EQ(Quorbel({"--profile", dat, "codepage"}).out, "1252\n");

    // A listing leaves the file as it is, and so does a dry run.
    std::string bytes = ReadFileBytes(dat);
    EXPECT_EQ(Quorbel({"--profile", dat, "contacts"}).exit, 0);
    EXPECT_EQ(Quorbel({"--profile", dat, "import", "--dry-run", Example("contacts.clb")}).exit, ExitLineProblems);
    EXPECT_EQ(ReadFileBytes(dat), bytes);
}

}  // namespace

namespace {

// The messenger's own start-up export runs on Windows: on its profile a
// Windows path is stored as given; a path of this system is made absolute,
// on its profile as on quorbel's own.
TEST_F(DatProfileTest, AWindowsPathIsStoredAsGivenOnAMessengersProfile)
{
    const std::string dat = Copy();
    const std::string db = TempPath("own.db");
    const struct {
        std::string profile;
        std::string given;
        std::string stored;
    } cases[] = {
        {dat, "Z:\\backups\\list.clb", "Z:\\backups\\list.clb"},
        {dat, "backups\\list.clb", "backups\\list.clb"},
        {dat, "list.clb", std::filesystem::current_path().string() + "/list.clb"},
        {db, "Z:\\backups\\list.clb", std::filesystem::current_path().string() + "/Z:\\backups\\list.clb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile + " " + c.given);
        Outcome o = Quorbel({"--profile", c.profile, "options", "ExportPath=" + c.given});
        EXPECT_EQ(o.exit, 0) << o.err;
        o = Quorbel({"--profile", c.profile, "options", "--json"});
        std::string json;   // the path as the listing's JSON writes it
        for (char ch : c.stored)
            json += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        EXPECT_NE(o.out.find("\"name\": \"ExportPath\", \"kind\": \"path\", \"value\": \"" + json + "\""),
                  std::string::npos)
            << o.out;
    }
}

}  // namespace
