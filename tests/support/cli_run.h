// The `quorbel` program under test, run as a user runs it: the fixture of a
// profile of its own for each test, and what the example file shows.
#pragma once

#include <optional>
#include <ostream>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "devhost/cli/exit_codes.h"
#include "devhost/profile/sqlite_schema.h"
#include "tests/support/child_process.h"
#include "tests/support/fixture.h"
#include "tests/support/terminal_run.h"

namespace cli_tests {

using quorbel_cli::ExitLineProblems;
using testing_support::Child;
using testing_support::Env;
using testing_support::FileExists;
using testing_support::Finish;
using testing_support::Outcome;
using testing_support::ReadFileBytes;

// The two kinds of profile a test runs the same commands on, by the file's
// name: INSTANTIATE_TEST_SUITE_P(BothStores, Suite, BothStores(), StoreCaseName).
struct StoreCase {
    const char* name;
    const char* file;
};

inline void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.file;
}

inline auto BothStores()
{
    return ::testing::Values(StoreCase{"SQLite", "profile.db"}, StoreCase{"Messenger", "me.dat"});
}

inline std::string StoreCaseName(const ::testing::TestParamInfo<StoreCase>& info)
{
    return info.param.name;
}

// The command line under test, started as a program of its own.
inline Child Spawn(const std::vector<std::string>& args, const Env& env = {}, rlim_t fileLimit = 0, uid_t asUser = 0)
{
    return testing_support::Spawn(QUORBEL_PROGRAM, args, env, fileLimit, asUser);
}

// The command line with its standard error on a terminal of the test's.
inline std::string OnTerminal(const std::vector<std::string>& args, int* exit, const Env& env = {})
{
    return testing_support::OnTerminal(QUORBEL_PROGRAM, args, exit, env);
}

// Whether the user can start the program at all: a build under a folder only
// root may enter (root's home on a fresh machine) cannot be run as another.
inline bool CanRun(uid_t asUser)
{
    Child probe = Spawn({"--version"}, {}, 0, asUser);
    return Finish(probe).exit == 0;
}

// Every setting the profile stores, as (contact, module, name, type, number,
// text) rows: the settings table's, and those kept in the contacts' rows.
inline std::string AllSettings()
{
    std::string all = "(SELECT contact, module, name, type, number, text FROM settings";
    for (const devhost::profile::ContactColumn& c : devhost::profile::ContactColumns) {
        bool text = c.type == DbvtText;
        all += std::string(" UNION ALL SELECT id, CAST('") + c.module + "' AS BLOB), CAST('" + c.setting +
               "' AS BLOB), " + std::to_string(c.type) + ", " + (text ? "0" : c.column) + ", " +
               (text ? c.column : "NULL") + " FROM contacts WHERE " + c.column + " IS NOT NULL";
    }
    return all + ")";
}

inline std::string Query(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
            sqlite3_column_text(s, 0) != nullptr)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else
            out = std::string("error: ") + sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

inline std::string Cwd()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

inline std::string Example(const std::string& name)
{
    return std::string(QUORBEL_SOURCE_DIR) + "/examples/" + name;
}

// What the example file's import shows: the problems on standard error.
inline const char* const ExampleProblems =
    "[8x] Invalid UIN on line 6\n"
    "[4 CR] Warning, strange sequence on line 10\n"
    "[CR LF] Syntax error, early line break on line 10\n"
    "[  ] Too long UIN on line 12\n"
    "[;;] Syntax error, too many \";\" characters on line 14\n";

inline const char* const ExampleContacts =
    "PROTOCOL  UIN/JID   NICKNAME          GROUP\n"
    "ICQ       12345678  Anna              Friends\n"
    "ICQ       23456789  Bob: the drummer  Friends\\School\n"
    "ICQ       34567890  Carla             Friends\\School\\Band\n"
    "ICQ       45678901  Dmitri (boss)     Work\n"
    "ICQ       56789012  Eve: QA: nights   Work\\Projects\n"
    "ICQ       67890123  Grace\n"
    "ICQ       78901234\n"
    "ICQ       89012345  Mum & Dad         Family\n"
    "ICQ       90123456  Zo\xc3\xab               Family\n"
    "ICQ       13572468  Jo\xc3\xa3o              Travel mates\\2024 trip\n";

class CliTest : public HostTest {
protected:
    std::string Profile() const { return TempPath("profile.db"); }

    // The program on this test's profile.
    Outcome Quorbel(std::vector<std::string> args, const Env& env = {}, rlim_t fileLimit = 0)
    {
        args.insert(args.begin(), {"--profile", Profile()});
        Child c = Spawn(args, env, fileLimit);
        return Finish(c);
    }

    Outcome Ok(std::vector<std::string> args)
    {
        Outcome o = Quorbel(args);
        EXPECT_EQ(o.exit, 0) << "quorbel " << args[0] << "\nstdout:\n" << o.out << "stderr:\n" << o.err;
        return o;
    }

    // The example file's import, which reports problems with some of its lines.
    void ImportExample()
    {
        Outcome o = Quorbel({"import", Example("contacts.clb")});
        EXPECT_EQ(o.exit, ExitLineProblems) << "stdout:\n" << o.out << "stderr:\n" << o.err;
    }

    // Whom to run the program as for the permissions of files to count: root
    // reads and writes whatever they say, so root runs it as the user nobody
    // (who must then own the files), anyone else as themselves (0). Nothing,
    // with the reason in whyNot, when there is no one to run it as.
    std::optional<uid_t> OrdinaryUser(std::string* whyNot)
    {
        if (geteuid() != 0)
            return 0;
        const struct passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            *whyNot = "running as root and there is no user nobody to run the program as";
            return std::nullopt;
        }
        if (!CanRun(nobody->pw_uid)) {
            *whyNot = std::string("running as root, and the user nobody cannot run ") + QUORBEL_PROGRAM;
            return std::nullopt;
        }
        return nobody->pw_uid;
    }

    // Everything a user can see of the profile.
    std::string State()
    {
        return Ok({"contacts", "--json"}).out + Ok({"groups", "--json"}).out + Ok({"options", "--json"}).out;
    }

    // A big CLB file: a good line, a bad one that shows a report, then many
    // good lines, so that an import of it is still running when the report
    // comes out.
    std::string BigClb(int lines)
    {
        std::string text = "Big;500000000;First;\r\nBig;12x;Broken;\r\n";
        for (int i = 1; i <= lines; ++i)
            text += "Big\\Level " + std::to_string(i % 100) + ";" + std::to_string(600000000 + i) + ";Contact " +
                    std::to_string(i) + ";\r\n";
        return WriteTemp("big.clb", text);
    }
};

}  // namespace cli_tests
