// The line writer's table of cases.
#include "tests/support/line_cases.h"

#include "host/names.h"

namespace testing_support {

namespace {

// The flag byte that starts a "CListGroups" entry; a contact's own group name has none. It is
// joined on as a separate string because in a literal "\x01Friends" the F would be read as another
// hex digit.
const std::string G1 = "\x01";

}  // namespace

// In a CDB line the number after the name tells the group: 1 for no group, 0 for a name that no
// entry holds, otherwise the entry's index plus 2. "C" at index 2 gives 4. The name is looked up
// as written, after its semicolons and line breaks are replaced: "a;b" becomes "a:b", which gives
// 0 if only "a;b" is listed and 3 if "a:b" is entry 1.
std::vector<LineCase> LineCases()
{
    std::vector<LineCase> c;
    // The row is taken by value, so a caller can go on using its own copy after adding it, as the
    // length cases below do.
    auto add = [&](LineCase row) { c.push_back(std::move(row)); };
    // No format or line end is set here, and such rows expect a CDB line ending in CRLF. Rows that
    // start from a plain LineCase instead have no identifier, name or group but what they set
    // themselves. A row that expects no line leaves the line empty and sets the result.
    LineCase base;
    base.uin = 123456789;
    base.nick = "Bob";
    base.group = "Friends";
    base.groupList = {G1 + "Friends"};

    { LineCase r = base; r.name = "cdb, the example line"; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "clb"; r.format = 0; r.line = "Friends;123456789;Bob;\r\n"; add(r); }
    { LineCase r = base; r.name = "clb, icq style"; r.format = 0; r.icqStyle = 1; r.line = "Friends;123456789;Bob;\r\r\n"; add(r); }
    { LineCase r = base; r.name = "cdb, icq style"; r.icqStyle = 1; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\r\n"; add(r); }
    { LineCase r = base; r.name = "icq style 0"; r.icqStyle = 0; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "hidden, hidden left out"; r.hidden = 1; r.result = LineHidden; add(r); }
    { LineCase r = base; r.name = "hidden, IncHiddenContacts 0"; r.hidden = 1; r.incHidden = 0; r.result = LineHidden; add(r); }
    { LineCase r; r.name = "hidden without identifier"; r.hidden = 1; r.result = LineHidden; add(r); }
    { LineCase r = base; r.name = "hidden, IncHiddenContacts 1"; r.hidden = 1; r.incHidden = 1; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "Hidden 0"; r.hidden = 0; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r; r.name = "no identifier"; r.nick = "x"; r.result = LineNoIdentifier; add(r); }
    { LineCase r; r.name = "uin 0"; r.uin = 0; r.result = LineNoIdentifier; add(r); }
    { LineCase r = base; r.name = "uin and jid: icq"; r.jid = "a@b.c"; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "jabber, cdb"; r.uin.reset(); r.jid = "bob@jabber.org"; r.line = "Friends;bob@jabber.org;Bob;2;0;0;JABBER;\r\n"; add(r); }
    { LineCase r = base; r.name = "jabber flagged from ICQ module"; r.uin.reset(); r.jid = "j@x"; r.apparentMode = 40072; r.line = "Friends;j@x;Bob;2;1;0;JABBER;\r\n"; add(r); }
    { LineCase r = base; r.name = "jabber, clb"; r.format = 0; r.uin.reset(); r.jid = "bob@jabber.org"; r.result = LineNoIdentifier; add(r); }
    { LineCase r = base; r.name = "empty jid"; r.uin.reset(); r.jid = ""; r.result = LineNoIdentifier; add(r); }
    { LineCase r = base; r.name = "uin 2^31, cdb signed"; r.uin = 0x80000000u; r.line = "Friends;-2147483648;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "uin 2^32-1, clb unsigned"; r.format = 0; r.uin = 0xFFFFFFFFu; r.line = "Friends;4294967295;Bob;\r\n"; add(r); }
    { LineCase r = base; r.name = "semicolons, cdb"; r.group = "a;b"; r.nick = "x;y;"; r.groupList = {G1 + "a;b"}; r.line = "a:b;123456789;x:y:;0;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "semicolons, altered name listed"; r.group = "a;b"; r.groupList = {G1 + "a;b", G1 + "a:b"}; r.line = "a:b;123456789;Bob;3;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "semicolons, clb"; r.format = 0; r.group = "a;b"; r.nick = ";"; r.line = "a:b;123456789;:;\r\n"; add(r); }
    { LineCase r = base; r.name = "line breaks, clb"; r.format = 0; r.group = "Wo\r\nrk"; r.nick = "\ra\nb\r"; r.line = "Wo  rk;123456789; a b ;\r\n"; add(r); }
    { LineCase r = base; r.name = "line breaks, cdb"; r.group = "\nW;"; r.nick = "a\r\n"; r.groupList = {G1 + "\nW;"}; r.line = " W:;123456789;a  ;0;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "line breaks, altered name listed"; r.group = "a\rb"; r.groupList = {G1 + "a\rb", G1 + "a b"}; r.line = "a b;123456789;Bob;3;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "no group, cdb"; r.group.reset(); r.line = ";123456789;Bob;1;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "no group, clb"; r.format = 0; r.group.reset(); r.line = "General;123456789;Bob;\r\n"; add(r); }
    { LineCase r = base; r.name = "empty group, clb"; r.format = 0; r.group = ""; r.line = "General;123456789;Bob;\r\n"; add(r); }
    { LineCase r = base; r.name = "empty group, cdb"; r.group = ""; r.line = ";123456789;Bob;1;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "group of entry 2"; r.group = "C"; r.groupList = {G1 + "A", G1 + "B", G1 + "C"}; r.line = "C;123456789;Bob;4;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "group names no entry"; r.group = "Nowhere"; r.line = "Nowhere;123456789;Bob;0;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "letter case differs"; r.group = "friends"; r.line = "friends;123456789;Bob;0;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "no display name"; r.nick.reset(); r.line = "Friends;123456789;Unknown;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "apparent mode 40072"; r.apparentMode = 40072; r.line = "Friends;123456789;Bob;2;1;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "apparent mode 40071"; r.apparentMode = 40071; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }
    { LineCase r = base; r.name = "apparent mode 0"; r.apparentMode = 0; r.line = "Friends;123456789;Bob;2;0;0;ICQ;\r\n"; add(r); }

    // 484 field characters are written, 485 are not, whatever the mode and line end.
    const std::string id9 = "123456789";
    for (int format : {0, 1}) {
        for (int style : {0, 1}) {
            LineCase r;
            r.format = format;
            r.icqStyle = style;
            r.uin = 123456789;
            r.group = std::string(200, 'g');
            r.groupList = {};
            // 200 for the group, 9 for the UIN and 275 for the name make 484; the semicolons are
            // not counted.
            r.nick = std::string(484 - 200 - 9, 'n');
            const std::string end = style ? "\r\r\n" : "\r\n";
            std::string fields = *r.group + ";" + id9 + ";" + *r.nick + ";";
            if (format == 0) {
                r.name = style ? "clb 484, crcrlf" : "clb 484, crlf";
                r.line = fields + end;
            } else {
                r.name = style ? "cdb 484, crcrlf: 500 characters" : "cdb 484, crlf: 499 characters";
                // 484 characters, 3 semicolons and the 10 of "0;0;0;ICQ;" make 497. CRLF brings
                // that to 499, which is written; CRCRLF brings it to 500, which is not.
                r.result = style ? LineTooLong : LineWritten;
                if (!style)
                    r.line = fields + "0;0;0;ICQ;" + end;
            }
            add(r);
            // One more character in the name, with all else the same. The expected line copied
            // from the shorter row has to be cleared, since nothing is written.
            LineCase longer = r;
            longer.name = "485 field characters";
            longer.nick = *r.nick + "n";
            longer.result = LineTooLong;
            longer.line.clear();
            add(longer);
        }
    }
    {
        // "JABBER" is three characters longer than "ICQ", so here the whole line's limit is
        // reached before the fields' one: 484 + 3 + 13 + 2 = 502.
        LineCase r;
        r.name = "cdb 484 jabber: too long";
        r.jid = std::string(9, 'j');
        r.group = std::string(200, 'g');
        r.nick = std::string(275, 'n');
        r.result = LineTooLong;
        add(r);
        LineCase shorter = r;
        shorter.name = "cdb 481 jabber: 499 characters";
        // Three characters fewer in the name give 481 + 3 + 13 + 2 = 499, the longest line that is
        // written.
        shorter.nick = std::string(272, 'n');
        shorter.result = LineWritten;
        shorter.line = *r.group + ";" + *r.jid + ";" + *shorter.nick + ";0;0;0;JABBER;\r\n";
        add(shorter);
    }
    return c;
}


// The host should be freshly reset for each row. Settings are only added here, so a format, group
// entry or contact left from an earlier row would stay and could change the line.
HANDLE ArrangeLineCase(devhost::Host& host, const LineCase& row)
{
    if (row.format >= 0) host.SetByte(nullptr, ModuleName, "FormatGSICQ", static_cast<BYTE>(row.format));
    if (row.icqStyle >= 0) host.SetByte(nullptr, ModuleName, "IcqStyleBr", static_cast<BYTE>(row.icqStyle));
    if (row.incHidden >= 0) host.SetByte(nullptr, ModuleName, "IncHiddenContacts", static_cast<BYTE>(row.incHidden));
    // Entries are named "0", "1" and so on in list order, and the group number expected in a CDB
    // line depends on that order.
    for (size_t i = 0; i < row.groupList.size(); ++i)
        host.SetText(nullptr, "CListGroups", std::to_string(i).c_str(), row.groupList[i]);
    HANDLE c = host.AddContact();
    // These test whether the row gives a value, not what the value is. A Hidden or UIN of 0 is
    // therefore stored as 0, which is a different case from a missing setting.
    if (row.hidden) host.SetByte(c, "CList", "Hidden", *row.hidden);
    if (row.uin) host.SetDword(c, "ICQ", "UIN", *row.uin);
    if (row.jid) host.SetText(c, "JABBER", "jid", *row.jid);
    if (row.group) host.SetText(c, "CList", "Group", *row.group);
    if (row.nick) host.SetText(c, "CList", "MyHandle", *row.nick);
    // This goes under "ICQ" even for a contact that has only a jid; the row "jabber flagged from
    // ICQ module" depends on it.
    if (row.apparentMode) host.SetWord(c, "ICQ", "ApparentMode", *row.apparentMode);
    return c;
}

}  // namespace testing_support
