// The `quorbel` program's options: all nine stored together, with the types the plug-in reads, and read back.
#include <string>

#include "tests/support/cli_run.h"

namespace {

using namespace cli_tests;

// Sets four options in one call and checks that the other five are stored along with them at their
// defaults. The result is looked at three ways: in the listing the setting call prints, in that of
// a later call, and in the raw rows of the profile. The steps build on one another, since all of
// them use the same profile.
TEST_F(CliTest, OptionsAreStoredAllNineTogetherAndReadBack)
{
    std::string fresh = Ok({"options"}).out;
    // In a new profile the value in force equals the default in the last column, and "(not set)"
    // marks that nothing is stored yet.
    EXPECT_NE(fresh.find("ExportMenu         on (not set)       on"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("FormatGSICQ        on (not set)       on"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("ImportMenu         off (not set)      off"), std::string::npos) << fresh;

    // The spellings vary on purpose: a name in lower case, and yes, false and ON as switch values.
    // The relative path is stored in full, so in/backup.clb becomes Cwd() + "/in/backup.clb".
    Outcome o = Quorbel({"options", "--json", "clbpath=in/backup.clb", "StartupExport=yes", "FormatGSICQ=false",
                         "IncHiddenContacts=ON"});
    EXPECT_EQ(o.exit, 0) << o.err;
    // "set" tells whether a value is stored, not whether it differs from the default:
    // StartupImport is false by default and false here, yet set.
    std::string expected =
        "[\n"
        "  {\"name\": \"ClbPath\", \"kind\": \"path\", \"value\": \"" + Cwd() + "/in/backup.clb\", \"default\": \"\", \"set\": true},\n"
        "  {\"name\": \"ExportPath\", \"kind\": \"path\", \"value\": \"\", \"default\": \"\", \"set\": true},\n"
        "  {\"name\": \"StartupImport\", \"kind\": \"switch\", \"value\": false, \"default\": false, \"set\": true},\n"
        "  {\"name\": \"StartupExport\", \"kind\": \"switch\", \"value\": true, \"default\": false, \"set\": true},\n"
        "  {\"name\": \"ImportMenu\", \"kind\": \"switch\", \"value\": false, \"default\": false, \"set\": true},\n"
        "  {\"name\": \"ExportMenu\", \"kind\": \"switch\", \"value\": true, \"default\": true, \"set\": true},\n"
        "  {\"name\": \"IcqStyleBr\", \"kind\": \"switch\", \"value\": false, \"default\": false, \"set\": true},\n"
        "  {\"name\": \"FormatGSICQ\", \"kind\": \"switch\", \"value\": false, \"default\": true, \"set\": true},\n"
        "  {\"name\": \"IncHiddenContacts\", \"kind\": \"switch\", \"value\": true, \"default\": false, \"set\": true},\n"
        // The tenth, which the page stores apart from the nine.
        "  {\"name\": \"FileCodePage\", \"kind\": \"codepage\", \"value\": 0, \"default\": 0, \"set\": false}\n"
        "]\n";
    EXPECT_EQ(o.out, expected);
    // A separate run has only the profile to read from, so equal output shows that the values were
    // really stored.
    EXPECT_EQ(Ok({"options", "--json"}).out, expected);
    // Stored with the types the plug-in reads: texts and bytes of 0 or 1.
    EXPECT_EQ(Query(Profile(), "SELECT group_concat(name || ':' || type || ':' || number, ',') FROM "
                               "(SELECT CAST(name AS TEXT) AS name, type, number FROM " + AllSettings() + " "
                               "WHERE contact = 0 AND CAST(module AS TEXT) = 'K_Quorbel' ORDER BY 1)"),
              "ClbPath:255:0,ExportMenu:1:1,ExportPath:255:0,FormatGSICQ:1:0,IcqStyleBr:1:0,ImportMenu:1:0,"
              "IncHiddenContacts:1:1,StartupExport:1:1,StartupImport:1:0");

    // The exported file follows the stored format; an empty path stays empty.
    Ok({"options", "ExportPath="});
    // The table writes "(empty)" for an empty path, where the JSON listing has "".
    EXPECT_NE(Ok({"options"}).out.find("ExportPath         (empty)"), std::string::npos);
}

}  // namespace
