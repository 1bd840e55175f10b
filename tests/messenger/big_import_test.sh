#!/usr/bin/env bash
# A big import from the main menu in the real messenger (Miranda IM under
# Wine), and the export's failure and summary boxes there:
#
#   big_import_test.sh MESSENGER_DIR DLL HAND_EXE WORK
#
# 1. A new profile whose start-up export goes into a folder that is not
#    there: the box names the path and gives the system's reason, at this
#    start and at the next one.
# 2. The main menu's import of 30,000 lines (over a second of the list's
#    work): its progress window shows while it runs and is gone after it;
#    the import item picked again meanwhile asks for no second file; the
#    summary counts every contact, and the messenger still runs and exits
#    cleanly, leaving no window.
# 3. A CLB export from the menu of a profile that also holds a contact whose
#    names are too long for an export's line: its summary says what it left
#    out.
# Exits 0 when everything held, 77 (skipped) when MESSENGER_DIR is empty,
# 1 otherwise. WORK keeps the logs; its prefix goes when everything passed.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
messenger_dir=$1 dll=$2 hand=$3 work=$4

. "$here/lib.sh"
messenger_begin "$work" "$messenger_dir" "$hand" "$dll" || exit $?

tab=$'\t'
no_messaging="box${tab}Miranda IM${tab}No messaging plugins loaded. Please install/enable one of the messaging plugins, for instance, \"srmm.dll\""
lines=30000

files=$MESSENGER_WORK/files
mkdir -p "$files"
path() { messenger_windows_path "$files/$1"; }

# same_events WHAT: this start's boxes and dialogs against standard input,
# the dialogs' titles (Wine's own words) left out.
same_events() {
    local expected actual
    expected=$(cat)
    actual=$(messenger_events | awk -F'\t' 'BEGIN { OFS = "\t" } $1 == "dialog" { $2 = "" } { print }')
    if [ "$expected" = "$actual" ]; then
        messenger_pass "$1: the boxes and dialogs shown"
    else
        messenger_fail "$1: the boxes and dialogs shown differ (expected, then shown):"
        printf '%s\n' "$expected"
        echo "--"
        printf '%s\n' "$actual"
    fi
}

still_running_and_exits() {
    if messenger_running; then
        messenger_pass "$1: the messenger still runs"
    else
        messenger_fail "$1: the messenger is gone"
    fi
    if messenger_exit 60; then
        messenger_pass "$1: the messenger exited cleanly, no window left"
    else
        messenger_fail "$1: the messenger did not exit cleanly"
    fi
}

# 1. The start-up export into a folder that is gone, at two starts.
messenger_profile big
messenger_account_ini
missing=$(path gone)\\backup.cdb
for start in 1 2; do
    messenger_ini "gone$start" <<EOF
[K_Quorbel]
StartupExport=b1
ExportPath=s$missing
ImportMenu=b1
EOF
    messenger_start
    messenger_wait_events 2 60
    sleep 1
    # The reason is Wine's, in the locale's language: only said to be there.
    told="box${tab}Error${tab}Nothing was exported: $missing cannot be created.\\nThe system's reason: "
    box=$(messenger_events | grep -aF "${told}")
    if [ -n "$box" ] && [ "${#box}" -gt "${#told}" ] && [ "$(messenger_events | wc -l)" -eq 2 ]; then
        messenger_pass "start $start, the export's folder is gone: told with the path and a reason"
    else
        messenger_fail "start $start, the export's folder is gone: not told as it must be:"
        messenger_events
    fi
    still_running_and_exits "start $start"
done

# 2. The big import from the main menu.
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "Group %02d;%d;Contact %d;\r\n", i % 40, 200000001 + i, i }' \
    >"$files/big.clb"
messenger_ini big <<EOF
[K_Quorbel]
StartupExport=b0
EOF
messenger_answer "$files/big.clb" "$files/big.clb"
messenger_start
if messenger_wait_events 1 60 && messenger_wait_window '^Miranda IM$' 30; then
    sleep 1
    for try in 1 2 3; do
        messenger_tray_menu m Down Return && messenger_wait_events 2 15 2>/dev/null && break
        xdotool key Escape Escape 2>/dev/null
    done
    if messenger_wait_window '^Importing contacts$' 30; then
        messenger_pass "the big import: its progress window shows"
    else
        messenger_fail "the big import: no progress window"
    fi
    # The import item again, while the first import runs.
    messenger_tray_menu m Down Return
    messenger_wait_events 3 600
    sleep 2
    xdotool key Escape Escape 2>/dev/null
    sleep 1
    if xdotool search --onlyvisible --name '^Importing contacts$' >/dev/null 2>&1; then
        messenger_fail "the big import: its progress window is still there after the summary"
    else
        messenger_pass "the big import: its progress window is gone after it"
    fi
fi
same_events "the big import" <<EOF
$no_messaging
dialog${tab}${tab}K_Quorbel.clb${tab}Contactlist backup (*.clb)
box${tab}Done${tab}$lines contacts imported\\nThere are $lines contacts in the database
EOF
still_running_and_exits "the big import"

# 3. A CLB export from the menu of a profile with a contact whose group and
# nickname, 240 characters each, make too long a line.
messenger_profile small
messenger_account_ini small
long=$(printf 'x%.0s' $(seq 1 240))
printf 'Friends;12345678;Anna;\r\n%s;23456789;%s;\r\n' "$long" "$long" >"$files/small.clb"
messenger_ini small <<EOF
[K_Quorbel]
StartupImport=b1
ClbPath=s$(path small.clb)
FormatGSICQ=b0
EOF
messenger_start
messenger_wait_events 2 60
still_running_and_exits "the small import"
messenger_ini menu <<EOF
[K_Quorbel]
StartupImport=b0
EOF
messenger_answer "$files/menu.clb"
messenger_start
if messenger_wait_events 1 60 && messenger_wait_window '^Miranda IM$' 30; then
    sleep 1
    for try in 1 2 3; do
        messenger_tray_menu m Return && messenger_wait_events 4 15 2>/dev/null && break
        xdotool key Escape Escape 2>/dev/null
    done
fi
same_events "the menu export" <<EOF
$no_messaging
dialog${tab}${tab}K_Quorbel.clb${tab}Contactlist backup (*.clb)
box${tab}Error${tab}One contact had too long nickname or groupname.\\nThe contact was not saved.
box${tab}Backup done${tab}1 contact saved\\nThere are 2 contacts in the database\\nLeft out: 1 with too long names
EOF
still_running_and_exits "the menu export"

messenger_cleanup
messenger_verdict || exit 1
rm -rf "$MESSENGER_WORK/prefix"
exit 0
