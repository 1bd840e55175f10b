#!/usr/bin/env bash
# quorbel on the messenger's own profiles, judged by the messenger itself
# (Miranda IM under Wine, K_Quorbel.dll in it), unattended:
#
#   dat_profile_test.sh MESSENGER_DIR DLL HAND_EXE WORK QUORBEL PROFILES_DIR
#
# QUORBEL is the native command line; PROFILES_DIR holds history-1251.dat,
# a profile the messenger wrote. Under a windows-1251 locale, three starts,
# then one under windows-1252,
# each with the DLL's start-up CDB export:
#   1. a copy of history-1251.dat: quorbel lists every contact (UIN or JID,
#      nickname, group), and its export is the DLL's byte for byte;
#   2. another copy after a quorbel import of a CLB file: the messenger opens
#      it, the new contacts are in its export in their groups, and quorbel's
#      export of the copy is the DLL's;
#   3. a new profile made by quorbel's import: the messenger opens it and the
#      DLL's export is quorbel's;
#   4. under windows-1252, a copy of history-1251.dat: the DLL's default
#      export, its Cyrillic names and groups as ?, is quorbel's.
# Exits 0 when everything held, 77 (skipped) when no messenger folder or no
# native quorbel is given, 1 otherwise. WORK keeps the logs.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
messenger_dir=$1 dll=$2 hand=$3 work=$4 quorbel=$5 profiles=$6

. "$here/lib.sh"
messenger_begin --native quorbel "$quorbel" QUORBEL_NATIVE_PROGRAM --profiles "$profiles" \
    "$work" "$messenger_dir" "$hand" "$dll" || exit $?

# A CLB file in windows-1251: a contact into a group the profile holds as
# UTF-8 (Друзья), one into a new nested group, one in no group ("General").
printf '\xc4\xf0\xf3\xe7\xfc\xff;777001;\xc4\xe8\xec\xe0;\r\n\xcd\xee\xe2\xe0\xff\\\xc3\xf0\xf3\xef\xef\xe0;777002;Nova;\r\nGeneral;777003;Solo;\r\n' \
    >"$work/in.clb"

# start NAME: starts the messenger on Profile/NAME/NAME.dat with the DLL's
# start-up export to WORK/NAME.dll.cdb, waits for it, and ends it.
start() {
    local name=$1
    messenger_profile "$name"
    messenger_ini "$name" <<INI
[K_Quorbel]
StartupImport=b0
StartupExport=b1
FormatGSICQ=b1
ExportPath=s$(messenger_windows_path "$work/$name.dll.cdb")
INI
    messenger_start
    if messenger_wait_file "$work/$name.dll.cdb" 120; then
        sleep 2
        messenger_running && messenger_pass "$name: the messenger opened the profile and runs" ||
            messenger_fail "$name: the messenger did not keep running"
    else
        messenger_fail "$name: the messenger did not export at its start"
    fi
    messenger_exit 60 || messenger_fail "$name: the messenger did not exit cleanly"
}

# same NAME: the DLL's export equals quorbel's, made before the start.
same() {
    if cmp -s "$work/$1.quorbel.cdb" "$work/$1.dll.cdb"; then
        messenger_pass "$1: quorbel's export is the DLL's byte for byte"
    else
        messenger_fail "$1: quorbel's export differs from the DLL's:"
        diff <(cat -A "$work/$1.quorbel.cdb") <(cat -A "$work/$1.dll.cdb") | head -20
    fi
}

q() { "$quorbel" --codepage 1251 "$@" 2>>"$work/quorbel.err"; }

# 1. The messenger's profile, as it wrote it.
p=$(messenger_profile_file written)
mkdir -p "$(dirname "$p")" && cp "$profiles/history-1251.dat" "$p" && chmod u+w "$p"
listed=$(q --profile "$p" contacts)
for row in 'ICQ +100001 +Alice +Friends$' 'ICQ +100012 +Ольга +Друзья\\Школа$' 'ICQ +4294967295 +Trent +Family$' \
           'JABBER +alice@example.org +Alice \(XMPP\) +Work$' 'JABBER +boris@example.net +Борис$' 'ICQ +100017 +Oscar_nick +Friends\\School$'; do
    grep -qE "^$row" <<<"$listed" && messenger_pass "written: listed: $row" || messenger_fail "written: not listed: $row"
done
[ "$(grep -c '^ICQ\|^JABBER' <<<"$listed")" = 22 ] && messenger_pass "written: 22 contacts listed" ||
    messenger_fail "written: $(grep -c '^ICQ\|^JABBER' <<<"$listed") contacts listed, not 22"
q --profile "$p" export --cdb "$work/written.quorbel.cdb" >/dev/null || messenger_fail "written: quorbel's export failed"
start written
same written

# 2. A copy with a quorbel import.
p=$(messenger_profile_file imported)
mkdir -p "$(dirname "$p")" && cp "$profiles/history-1251.dat" "$p" && chmod u+w "$p"
q --profile "$p" import "$work/in.clb" >/dev/null || messenger_fail "imported: quorbel's import failed"
q --profile "$p" export --cdb "$work/imported.quorbel.cdb" >/dev/null || messenger_fail "imported: quorbel's export failed"
start imported
same imported
for line in $'\xc4\xf0\xf3\xe7\xfc\xff;777001;\xc4\xe8\xec\xe0;' $'\xcd\xee\xe2\xe0\xff\\\xc3\xf0\xf3\xef\xef\xe0;777002;Nova;' ';777003;Solo;'; do
    LC_ALL=C grep -qF "$line" "$work/imported.dll.cdb" && messenger_pass "imported: the DLL exports $(printf '%s' "$line" | iconv -f cp1251 -t utf-8)" ||
        messenger_fail "imported: the DLL's export lacks $(printf '%s' "$line" | iconv -f cp1251 -t utf-8)"
done

# 3. A new profile, made by quorbel's import.
p=$(messenger_profile_file made)
mkdir -p "$(dirname "$p")"
q --profile "$p" import "$work/in.clb" >/dev/null || messenger_fail "made: quorbel's import failed"
q --profile "$p" export --cdb "$work/made.quorbel.cdb" >/dev/null || messenger_fail "made: quorbel's export failed"
messenger_account_ini made
start made
same made

# 4. A copy of the messenger's profile on a Western system (windows-1252),
# with no files' code page named: its UTF-8 groups and names come out of
# both exports in windows-1252, a ? for each Cyrillic letter, every contact
# in its group with its number; its ANSI names byte for byte.
export LANG=C.UTF-8
p=$(messenger_profile_file western)
mkdir -p "$(dirname "$p")" && cp "$profiles/history-1251.dat" "$p" && chmod u+w "$p"
"$quorbel" --codepage 1252 --profile "$p" export --cdb "$work/western.quorbel.cdb" >/dev/null 2>>"$work/quorbel.err" ||
    messenger_fail "western: quorbel's export failed"
start western
same western
# Ольга's group is kept as UTF-8, her nickname as windows-1251 bytes.
LC_ALL=C grep -qF $'??????\\?????;100012;\xce\xeb\xfc\xe3\xe0;8;' "$work/western.dll.cdb" &&
    messenger_pass "western: a UTF-8 group as ? with its number, an ANSI nickname byte for byte" ||
    messenger_fail "western: the line of 100012 is not the UTF-8 group as ? and the ANSI nickname as it is kept"

messenger_cleanup
messenger_verdict
exit $?
