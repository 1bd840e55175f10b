#!/usr/bin/env bash
# K_Quorbel.dll in the real messenger importing the phone's CDB list, on a
# profile with an ICQ and a Jabber account, unattended:
#
#   cdb_import_test.sh MESSENGER_DIR DLL HAND_EXE WORK QUORBEL
#
# contacts-1251.cdb holds ICQ, Jabber and MMP lines in nested Cyrillic
# groups, in windows-1251; the messenger runs under Wine's default locale
# (windows-1252) with FileCodePage 1251. QUORBEL is the native command line.
# Starts:
#   1. the start-up import of the list and the start-up CDB export: the
#      summary counts the ICQ and Jabber contacts and says the MMP line once;
#      the export gives the file's ICQ and Jabber lines back byte for byte;
#   2. the same profile again, the next start of the Jabber protocol with
#      the new contacts: every group opened in the contact list (a picture,
#      contact-list-cdb.png, in WORK), and the CDB export the same as before;
#   3. a new profile, the main menu's import of the list through the open
#      dialog, then (4.) its CDB export;
#   5. a new profile made by quorbel's import of the list: the messenger
#      opens it, its contacts are those the DLL made, and its export is the
#      same.
# Every message box is compared with what it must be. Exits 0 when
# everything held, 77 (skipped) when MESSENGER_DIR is empty or there is no
# native quorbel, 1 otherwise.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
messenger_dir=$1 dll=$2 hand=$3 work=$4 quorbel=$5

. "$here/lib.sh"
messenger_begin --locale C.UTF-8 --native quorbel "$quorbel" QUORBEL_NATIVE_PROGRAM \
    "$work" "$messenger_dir" "$hand" "$dll" || exit $?

tab=$'\t'
no_messaging="box${tab}Miranda IM${tab}No messaging plugins loaded. Please install/enable one of the messaging plugins, for instance, \"srmm.dll\""
summary="box${tab}Done${tab}5 contacts imported\nThere are 5 contacts in the database\n1 line of another protocol passed over: 1 MMP, 0 MSN"

# accounts NAME: an ICQ and a Jabber account, modules ICQ and JABBER, for
# the next start.
accounts() {
    messenger_ini "accounts$1" <<'INI'
[Protocols]
0=sICQ
200=d0
400=d1
600=sICQ
800=d1
1=sJABBER
201=d1
401=d1
601=sJABBER
801=d1
ProtoCount=d2
PrVer=d4
[ICQ]
AM_BaseProto=sICQ
[JABBER]
AM_BaseProto=sJABBER
INI
}

# run WHAT FILE: a start whose start-up work writes FILE (in the files
# folder): waits for it and for as many boxes as standard input lists,
# checks them, that the messenger still runs and that it exits cleanly.
run() {
    local what=$1 events
    events=$(cat)
    messenger_start
    messenger_wait_file "$files/$2" 40
    messenger_wait_events "$(printf '%s\n' "$events" | wc -l)" 20
    if messenger_running; then messenger_pass "$what: the messenger still runs"; else messenger_fail "$what: the messenger is gone"; fi
    messenger_check_events "$what" <<<"$events"
    if messenger_exit 30; then messenger_pass "$what: it exited cleanly"; else messenger_fail "$what: it did not exit cleanly"; fi
}

files=$MESSENGER_WORK/files
mkdir -p "$files"
cp "$here/contacts-1251.cdb" "$files/in.cdb"
LC_ALL=C grep -av ';MMP;' "$files/in.cdb" >"$files/expected.cdb"
path() { messenger_windows_path "$files/$1"; }

# 1. The start-up import and the CDB export.
messenger_profile phone
accounts phone
messenger_ini start1 <<INI
[K_Quorbel]
FileCodePage=d1251
StartupImport=b1
ClbPath=s$(path in.cdb)
StartupExport=b1
FormatGSICQ=b1
ExportPath=s$(path start1.cdb)
INI
run "start-up import of a CDB list" start1.cdb <<EOF
$summary
$no_messaging
EOF
messenger_same_lines "start-up import of a CDB list" "$files/expected.cdb" "$files/start1.cdb"

# 2. The next start: the Jabber protocol meets its new contacts; the list
# with every group open, and the export again.
messenger_ini start2 <<INI
$(messenger_list_placed)
[K_Quorbel]
StartupImport=b0
ExportPath=s$(path start2.cdb)
INI
messenger_start
if messenger_wait_file "$files/start2.cdb" 40 && messenger_wait_events 1 20 && messenger_wait_window '^Miranda IM$' 30; then
    sleep 2
    messenger_open_groups
    sleep 1
    if command -v import >/dev/null; then
        id=$(xdotool search --name '^Miranda IM$' | head -1)
        import -window "$id" "$MESSENGER_WORK/contact-list-cdb.png" 2>/dev/null ||
            echo "no picture: import could not take the window"
    else
        echo "no picture: ImageMagick's import is not installed"
    fi
else
    messenger_fail "the next start: the contact list did not come up"
fi
messenger_check_events "the next start" <<<"$no_messaging"
if messenger_exit 30; then messenger_pass "the next start: it exited cleanly"; else messenger_fail "the next start: it did not exit cleanly"; fi
if cmp -s "$files/start1.cdb" "$files/start2.cdb"; then
    messenger_pass "the next start: the export is the same; the Jabber protocol kept its contacts"
else
    messenger_fail "the next start: the export differs:"
    diff <(iconv -f cp1251 -t utf-8 "$files/start1.cdb") <(iconv -f cp1251 -t utf-8 "$files/start2.cdb") | head
fi

# 3. The main menu's import on a new profile, then its export.
messenger_profile menu
accounts menu
messenger_ini start3 <<INI
[K_Quorbel]
FileCodePage=d1251
ImportMenu=b1
StartupExport=b0
INI
messenger_answer "$files/in.cdb"
messenger_start
if messenger_wait_events 1 40 && messenger_wait_window '^Miranda IM$' 30; then
    sleep 1
    # The main menu starts with the Jabber account's own submenu, then the
    # plug-in's two items.
    for try in 1 2 3; do
        messenger_tray_menu m Down Down Return && messenger_wait_events 3 15 2>/dev/null && break
        xdotool key Escape Escape 2>/dev/null
    done
fi
messenger_check_events "main-menu import of a CDB list" <<EOF
$no_messaging
dialog${tab}Open${tab}K_Quorbel.clb${tab}Contactlist backup (*.clb)
$summary
EOF
if messenger_exit 30; then messenger_pass "main menu: it exited cleanly"; else messenger_fail "main menu: it did not exit cleanly"; fi
messenger_ini start4 <<INI
[K_Quorbel]
StartupExport=b1
FormatGSICQ=b1
ExportPath=s$(path menu.cdb)
INI
run "export after the main-menu import" menu.cdb <<<"$no_messaging"
messenger_same_lines "export after the main-menu import" "$files/expected.cdb" "$files/menu.cdb"

# 5. A profile of the messenger made by quorbel's import of the list.
q() { "$quorbel" --codepage 1251 "$@" 2>>"$MESSENGER_WORK/quorbel.err"; }
made=$(messenger_profile_file made)
mkdir -p "$(dirname "$made")"
q --profile "$made" import --file-codepage 1251 "$files/in.cdb" >/dev/null
[ -f "$made" ] && messenger_pass "quorbel made a profile of the list" || messenger_fail "quorbel made no profile of the list"
# The same contacts but for their handles, their offsets in the file.
q --profile "$made" contacts --json | sed 's/"handle": [0-9]*, //' >"$files/made.json"
q --profile "$(messenger_profile_file phone)" contacts --json | sed 's/"handle": [0-9]*, //' >"$files/phone.json"
if [ -s "$files/made.json" ] && cmp -s "$files/made.json" "$files/phone.json"; then
    messenger_pass "quorbel's import made the contacts the DLL made"
else
    messenger_fail "quorbel's contacts differ from the DLL's:"
    diff "$files/phone.json" "$files/made.json" | head
fi
messenger_profile made
accounts made
messenger_ini start5 <<INI
[K_Quorbel]
FileCodePage=d1251
StartupExport=b1
FormatGSICQ=b1
ExportPath=s$(path made.cdb)
INI
run "quorbel's profile in the messenger" made.cdb <<<"$no_messaging"
messenger_same_lines "quorbel's profile in the messenger" "$files/expected.cdb" "$files/made.cdb"

messenger_cleanup
messenger_verdict || exit 1
rm -rf "$MESSENGER_WORK/prefix"
exit 0
