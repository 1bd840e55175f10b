// The `quorbel` program's add: a contact stored as the messenger's protocols store one.
#include <string>

#include "tests/support/cli_run.h"

namespace {

using namespace cli_tests;

TEST_F(CliTest, AddStoresAContactAsTheMessengersProtocolsDo)
{
    Ok({"add", "ICQ", "42", "Ann", "A"});
    Outcome o = Ok({"add", "Jabber", "Bob@Example.org", "Bob", "A\\B\\C"});
    EXPECT_EQ(o.out, "Added the JABBER contact Bob@Example.org \"Bob\" in the group A\\B\\C.\n");
    Ok({"add", "ICQ", "43", ""});
    auto rows = [&](const std::string& where) {
        return Query(Profile(), "SELECT group_concat(row, ' | ') FROM (SELECT contact || ' ' || CAST(module AS TEXT) || "
                                "'/' || CAST(name AS TEXT) || ' ' || type || ' ' || CASE type WHEN 255 THEN hex(text) ELSE number END AS row "
                                "FROM " + AllSettings() + " WHERE " + where + " ORDER BY contact, module, name)");
    };
    // Texts shown in hexadecimal: 41 is "A", 5C a backslash, 01 the flags.
    EXPECT_EQ(rows("contact > 0"),
              "1 CList/Group 255 41 | 1 CList/MyHandle 255 416E6E | 1 ICQ/UIN 4 42 | 1 Protocol/p 255 494351 | "
              "2 CList/Group 255 415C425C43 | 2 CList/MyHandle 255 426F62 | 2 JABBER/jid 255 426F62404578616D706C652E6F7267 | "
              "2 Protocol/p 255 4A4142424552 | "
              "3 CList/MyHandle 255  | 3 ICQ/UIN 4 43 | 3 Protocol/p 255 494351");
    EXPECT_EQ(rows("contact = 0 AND CAST(module AS TEXT) = 'CListGroups'"),
              "0 CListGroups/0 255 0141 | 0 CListGroups/1 255 01415C42 | 0 CListGroups/2 255 01415C425C43");
    // The same JID in other letter case is the same contact.
    o = Quorbel({"add", "JABBER", "bob@example.ORG", "Bob again"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("the profile already has the JABBER contact Bob@Example.org (Bob); nothing was added"),
              std::string::npos)
        << o.err;
}

}  // namespace
