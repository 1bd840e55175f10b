#!/usr/bin/env bash
# K_Quorbel.dll in the real messenger (Miranda IM under Wine), unattended:
#
#   messenger_test.sh MESSENGER_DIR DLL HAND_EXE WORK
#
# From a fresh copy of MESSENGER_DIR and a fresh Wine prefix in WORK, under a
# windows-1251 locale, four starts:
#   1. a new profile with an ICQ account: the start-up import of
#      contacts.clb (nested groups, Cyrillic names, a contact in no group,
#      UIN 4294967295, a refused line, a line cut short), then the start-up
#      export as CDB;
#   2. a start with a CLB export only;
#   3. the main-menu export through the save dialog, then the main-menu
#      import's open dialog, cancelled;
#   4. a second new profile: the start-up import of the CLB export of 2 and
#      its CDB export, which must be the first one again.
# Every file written is compared byte for byte with expected.cdb or
# expected.clb, every message box and file dialog with what it must be; the
# messenger must still run after each start's work, exit with status 0 when
# asked, and leave no window. Exits 0 when everything held, 77 (skipped) when
# MESSENGER_DIR is empty, 1 otherwise. WORK keeps the logs; its prefix goes
# when everything passed.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
messenger_dir=$1 dll=$2 hand=$3 work=$4

. "$here/lib.sh"
messenger_begin "$work" "$messenger_dir" "$hand" "$dll" || exit $?

# same_events WHAT: this start's boxes and dialogs against standard input
# (cp1251 bytes, one event a line as the hand writes it), the dialogs'
# titles left out: they are Wine's own, in its language.
same_events() {
    local expected actual
    expected=$(cat)
    actual=$(messenger_events | awk -F'\t' 'BEGIN { OFS = "\t" } $1 == "dialog" { $2 = "" } { print }')
    if [ "$expected" = "$actual" ]; then
        messenger_pass "$1: the boxes and dialogs shown"
    else
        messenger_fail "$1: the boxes and dialogs shown differ (expected, then shown):"
        printf '%s\n' "$expected" | iconv -f cp1251 -t utf-8
        echo "--"
        printf '%s\n' "$actual" | iconv -f cp1251 -t utf-8
    fi
}

# still_running WHAT
still_running() {
    if messenger_running; then
        messenger_pass "$1: the messenger still runs"
    else
        messenger_fail "$1: the messenger is gone"
    fi
}

# exits WHAT
exits() {
    if messenger_exit 30; then
        messenger_pass "$1: the messenger exited cleanly, no window left"
    else
        messenger_fail "$1: the messenger did not exit cleanly"
    fi
}

# menu WHAT COUNT KEY...: the tray menu's keys, until this start has logged
# COUNT events; the menu is tried again when nothing came of it.
menu() {
    local what=$1 count=$2 try
    shift 2
    for try in 1 2 3; do
        messenger_tray_menu "$@" && messenger_wait_events "$count" 15 2>/dev/null && return 0
        xdotool key Escape Escape 2>/dev/null
    done
    messenger_fail "$what: the tray menu ($*) gave no window"
    return 1
}

# startup_run WHAT FILE EXPECTED: a start whose start-up work writes FILE (in
# the files folder): waits for it and for as many boxes and dialogs as
# standard input lists, then checks them, that the messenger still runs and
# exits cleanly, and FILE against EXPECTED.
startup_run() {
    local what=$1 file=$files/$2 expected=$3 events
    events=$(cat)
    messenger_start
    messenger_wait_file "$file" 40 && messenger_wait_events "$(printf '%s\n' "$events" | wc -l)" 20
    still_running "$what"
    same_events "$what" <<<"$events"
    exits "$what"
    messenger_same_file "$what" "$expected" "$file"
}

tab=$'\t'
no_messaging="box${tab}Miranda IM${tab}No messaging plugins loaded. Please install/enable one of the messaging plugins, for instance, \"srmm.dll\""

files=$MESSENGER_WORK/files
mkdir -p "$files"
cp "$here/contacts.clb" "$files/contacts.clb"
path() { messenger_windows_path "$files/$1"; }

# 1. The start-up import, then the start-up export as CDB.
messenger_profile one
messenger_account_ini
messenger_ini start1 <<EOF
[K_Quorbel]
StartupImport=b1
ClbPath=s$(path contacts.clb)
StartupExport=b1
ExportPath=s$(path startup.cdb)
EOF
startup_run "start-up import and CDB export" startup.cdb "$here/expected.cdb" <<EOF
box${tab}2a${tab}Invalid UIN on line 5
box${tab}e LF${tab}Syntax error, early line break on line 7
box${tab}Done${tab}6 contacts imported\nThere are 6 contacts in the database
$no_messaging
EOF

# 2. A CLB export only.
messenger_ini start2 <<EOF
[K_Quorbel]
StartupImport=b0
FormatGSICQ=b0
ExportPath=s$(path startup.clb)
EOF
startup_run "start-up CLB export" startup.clb "$here/expected.clb" <<<"$no_messaging"

# 3. The main menu's export through the save dialog, in the CDB format again;
# then its import item (shown from this start on), cancelled in the open
# dialog, which proposes a CLB file whatever the export format.
messenger_ini start3 <<EOF
[K_Quorbel]
StartupExport=b0
FormatGSICQ=b1
ImportMenu=b1
EOF
messenger_answer "$files/menu.cdb" cancel
messenger_start
if messenger_wait_events 1 40 && messenger_wait_window '^Miranda IM$' 30; then
    sleep 1
    menu "main-menu export" 3 m Return && messenger_wait_file "$files/menu.cdb" 30
    menu "main-menu import" 4 m Down Return
fi
still_running "main menu"
same_events "main menu" <<EOF
$no_messaging
dialog${tab}${tab}contacts.cdb${tab}Contactlist of gsICQ (*.cdb)
box${tab}Backup done${tab}6 contacts saved\nThere are 6 contacts in the database
dialog${tab}${tab}K_Quorbel.clb${tab}Contactlist backup (*.clb)
EOF
exits "main menu"
messenger_same_file "main-menu export" "$here/expected.cdb" "$files/menu.cdb"

# 4. A second new profile: the CLB export imported and exported again.
messenger_profile two
messenger_account_ini two
messenger_ini start4 <<EOF
[K_Quorbel]
StartupImport=b1
ClbPath=s$(path startup.clb)
StartupExport=b1
ExportPath=s$(path two.cdb)
EOF
startup_run "second profile" two.cdb "$here/expected.cdb" <<EOF
box${tab}Done${tab}6 contacts imported\nThere are 6 contacts in the database
$no_messaging
EOF

messenger_cleanup
messenger_verdict || exit 1
rm -rf "$MESSENGER_WORK/prefix"
exit 0
