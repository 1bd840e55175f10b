// The `quorbel` program's export: both formats, the format its file picks, a failed write, the profile refused.
#include <algorithm>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/cli_run.h"

namespace {

using namespace cli_tests;

TEST_F(CliTest, ExportWritesBothFormatsByteForByte)
{
    // One contact comes from a file and three from add. Between them they cover a Jabber contact,
    // semicolons in a nickname and in a group, and a contact without a group.
    WriteTemp("in.clb", "Friends;123456789;Bob;\r\n");
    Ok({"import", TempPath("in.clb")});
    Ok({"add", "JABBER", "bob@jabber.org", "Bob", "Friends"});
    Ok({"add", "ICQ", "5", "x;y;", "a;b"});
    Ok({"add", "icq", "77", "Solo"});
    EXPECT_EQ(Ok({"groups"}).out, "NUMBER  GROUP\n2       Friends\n3       a;b\n");

    // Within a group the newest contact comes first, as the messenger gives them.
    const std::string cdb =
        "Friends;bob@jabber.org;Bob;2;0;0;JABBER;\r\n"
        "Friends;123456789;Bob;2;0;0;ICQ;\r\n"
        "a:b;5;x:y:;0;0;0;ICQ;\r\n"
        ";77;Solo;1;0;0;ICQ;\r\n";
    // The CLB form has no line for the Jabber contact and puts the one without a group under
    // "General", where CDB leaves the field empty. In both, a semicolon inside a name is written
    // as a colon, since it separates the fields: "x;y;" becomes "x:y:".
    const std::string clb =
        "Friends;123456789;Bob;\r\n"
        "a:b;5;x:y:;\r\n"
        "General;77;Solo;\r\n";
    // The rows share one profile and nothing resets it, so their order matters: what one row
    // stores still holds for those after it. The last row gets its CR CR LF line ends from the
    // IcqStyleBr=on stored by the row before.
    struct Case {
        const char* name;
        std::vector<std::string> options;   // stored before the export
        std::vector<std::string> flags;
        std::string file;
    } cases[] = {
        {"stored format, none stored: CDB", {}, {}, cdb},
        {"--clb", {}, {"--clb"}, clb},
        {"--cdb", {}, {"--cdb"}, cdb},
        {"stored CLB", {"FormatGSICQ=0"}, {}, clb},
        {"stored CLB, --cdb", {"FormatGSICQ=0"}, {"--cdb"}, cdb},
        {"CR CR LF", {"FormatGSICQ=off", "IcqStyleBr=on"}, {}, "Friends;123456789;Bob;\r\r\na:b;5;x:y:;\r\r\nGeneral;77;Solo;\r\r\n"},
        // Without the menu item the export runs as the options page's button runs it.
        {"menu item hidden", {"ExportMenu=0"}, {"--cdb"}, "Friends;bob@jabber.org;Bob;2;0;0;JABBER;\r\r\nFriends;123456789;Bob;2;0;0;ICQ;\r\r\na:b;5;x:y:;0;0;0;ICQ;\r\r\n;77;Solo;1;0;0;ICQ;\r\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.options.empty()) {
            std::vector<std::string> args = {"options"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            Ok(args);
        }
        // Taken after the row's own options are stored, so the comparison at the end shows a
        // change made by the export alone.
        std::string options = Ok({"options", "--json"}).out;
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        // The name has no extension, so it can't choose the format; the flag or the stored option
        // does.
        args.push_back(TempPath("out"));
        Outcome o = Ok(args);
        // Every contact is one line, so the newlines in the expected file give the number
        // reported: 4 for CDB, 3 for CLB.
        int lines = static_cast<int>(std::count(c.file.begin(), c.file.end(), '\n'));
        // A CLB file holds ICQ contacts only: the Jabber one is said to be left out.
        std::string leftOut = lines < 4 ? "              Left out: 1 not ICQ\n" : "";
        EXPECT_EQ(o.out, "[Backup done] " + std::to_string(lines) +
                             " contacts saved\n              There are 4 contacts in the database\n" + leftOut);
        EXPECT_EQ(ReadFileBytes(TempPath("out")), c.file);
        // The flag was for that export only.
        EXPECT_EQ(Ok({"options", "--json"}).out, options);
    }
}

TEST_F(CliTest, AnExportIsRefusedWhenItsFileIsTheProfileOrOneOfItsFiles)
{
    Ok({"add", "ICQ", "1", "One", "Friends"});
    // The file's bytes and the listed state are both kept, to show later that no refusal changed
    // the profile.
    const std::string bytes = ReadFileBytes(Profile());
    const std::string before = State();
    // The folder has to exist, or the path "sub/../profile.db" would not resolve to the profile.
    mkdir(TempPath("sub").c_str(), 0755);
    ASSERT_EQ(symlink(Profile().c_str(), TempPath("link.db").c_str()), 0);
    // A hard link is a second name for the same file and leads nowhere by itself, so comparing
    // paths, even resolved ones, can't reveal it.
    ASSERT_EQ(link(Profile().c_str(), TempPath("hard.db").c_str()), 0);
    ASSERT_EQ(symlink((Profile() + "-journal").c_str(), TempPath("journal-link").c_str()), 0);   // leads nowhere yet
    struct Case {
        const char* name;
        std::string profile, target, says;
    } cases[] = {
        {"the profile", Profile(), Profile(), "it is the profile itself"},
        {"another path to it", Profile(), TempPath("sub/../profile.db"), "it is the profile itself"},
        {"a symbolic link to it", Profile(), TempPath("link.db"), "it is the profile itself"},
        {"a hard link to it", Profile(), TempPath("hard.db"), "it is the profile itself"},
        {"its journal", Profile(), Profile() + "-journal", "it is the profile's journal"},
        {"its WAL file", Profile(), Profile() + "-wal", "it is the profile's WAL file"},
        {"its shared-memory file", Profile(), Profile() + "-shm", "it is the profile's shared-memory file"},
        {"a link to its journal", Profile(), TempPath("journal-link"), "it is the profile's journal"},
        {"the journal, profile named by a link", TempPath("link.db"), Profile() + "-journal",
         "it is the profile's journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile is named explicitly because the last case reaches it through a link; the
        // message must repeat the name as it was given.
        Child child = Spawn({"--profile", c.profile, "export", "--clb", c.target});
        Outcome o = Finish(child);
        EXPECT_EQ(o.exit, 2) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.says + " (" + c.profile + "), which the export would overwrite; nothing was exported"),
                  std::string::npos)
            << o.err;
        // Checked after each case, so a failure points to the target that caused it. The loop
        // below also shows that a refused export left none of the side files behind.
        EXPECT_EQ(ReadFileBytes(Profile()), bytes);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(FileExists(Profile() + suffix)) << suffix;
    }
    EXPECT_EQ(State(), before);
    // A file beside it is an ordinary export.
    Ok({"export", "--clb", TempPath("profile.db.clb")});
    // The name begins with the profile's own but is not one of its side files, so a check that
    // went by the beginning of the name would wrongly refuse it.
    EXPECT_EQ(ReadFileBytes(TempPath("profile.db.clb")), "Friends;1;One;\r\n");
}

TEST_F(CliTest, AFailedWriteOfAnExportIsFollowedByTheSystemsReason)
{
    // The contacts must export to more than 4096 bytes, or the case with the size limit would not
    // fail. Some lines of this file are refused, hence the exit code.
    EXPECT_EQ(Quorbel({"import", BigClb(2000)}).exit, ExitLineProblems);
    struct Case {
        const char* name;
        std::string target;
        // The largest size, in bytes, a file written by the child may reach; 0 in the row that
        // relies on /dev/full, where every write fails for lack of space.
        rlim_t fileLimit;
        const char* reason;
    } cases[] = {
        {"a full disk", "/dev/full", 0, "No space left on device"},
        {"the largest file allowed", TempPath("limited.clb"), 4096, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going over a file size limit also raises SIGXFSZ, which ends a process by default. Exit
        // code 1 with the message therefore requires that the program outlives the signal and sees
        // the write fail.
        Outcome o = Quorbel({"export", "--clb", c.target}, {}, c.fileLimit);
        EXPECT_EQ(o.exit, 1);
        // The plug-in's box itself, its second line under the first.
        EXPECT_NE(o.err.find("[Error] Error writing to the file. Is the disk full?\n        The system's reason: " +
                             std::string(c.reason) + "\n"),
                  std::string::npos)
            << o.err;
    }
    // An export that writes says nothing of the kind.
    Outcome o = Quorbel({"export", "--clb", TempPath("fine.clb")});
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.err, "");
}

TEST_F(CliTest, AnExportsFileNameChoosesItsFormatUnlessAFlagDoes)
{
    Ok({"import", WriteTemp("in.clb", "Friends;1;One;\r\n")});
    // The same contact in both formats, so the bytes written tell which one was chosen.
    const char* const clb = "Friends;1;One;\r\n";
    const char* const cdb = "Friends;1;One;2;0;0;ICQ;\r\n";
    // The order of precedence: a flag wins over the file's extension, the extension, in either
    // case of letters, over the stored format, and the stored format serves for other names.
    struct Case {
        std::vector<std::string> flags;
        const char* name;
        const char* written;
    } cases[] = {
        {{}, "a.clb", clb},
        {{}, "a.CLB", clb},
        {{}, "a.cdb", cdb},
        {{}, "a.txt", cdb},          // the stored format, CDB by default
        {{"--cdb"}, "b.clb", cdb},
        {{"--clb"}, "b.cdb", clb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(TempPath(c.name));
        Ok(args);
        // The rows write to different names, so no row can pass on a file left by an earlier one;
        // "a.clb" and "a.CLB" are two files where names are case-sensitive.
        EXPECT_EQ(ReadFileBytes(TempPath(c.name)), c.written);
    }
    // The stored format is what it was.
    EXPECT_NE(Ok({"options"}).out.find("FormatGSICQ        on (not set)"), std::string::npos);
}

}  // namespace
