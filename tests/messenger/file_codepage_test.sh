#!/usr/bin/env bash
# K_Quorbel.dll in the real messenger with the files' code page named
# (FileCodePage = 1251), unattended:
#
#   file_codepage_test.sh MESSENGER_DIR DLL HAND_EXE WORK
#
# From a fresh copy of MESSENGER_DIR and a fresh Wine prefix in WORK, starts
# on one new profile:
#   1. under Wine's default locale (windows-1252): the start-up import of
#      examples/contacts-1251.clb, then the start-up CLB export; the export
#      gives back every good line of the file byte for byte, and the profile
#      holds the names and groups as UTF-8;
#   2. the same locale: the start-up CDB export, which must be
#      expected-1251.cdb; and with FileCodePage 0 a CLB export that reads
#      the names as an ANSI plug-in always did;
#   3. under a windows-1251 locale: both exports again, the same two files;
#   4. under windows-1252 again, every group opened in the contact list and
#      two contacts renamed there (F2), in Cyrillic and with a letter
#      windows-1251 lacks: the CLB export holds the new names in
#      windows-1251, that letter as ? with one notice, and every group as it
#      was;
#   5. under windows-1251, the default export (no code page named) of that
#      profile: the same names in the system's code page, with the notice
#      that names the cure.
# With no code page named, the CDB export under windows-1252 writes ? for
# each Cyrillic letter with one notice, every group keeping its number; under
# windows-1251 it is expected-1251.cdb. Then a new profile:
#   6. a windows-1251 file imported with FileCodePage 65001: every line that
#      is no UTF-8 refused with its number and counted in the summary;
#   7. FileCodePage 99999 and 65000: said once, and taken as none.
# Every message box is compared with what it must be; the messenger must
# still run after each start's work and exit cleanly. Exits 0 when
# everything held, 77 (skipped) when MESSENGER_DIR is empty, 1 otherwise.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
messenger_dir=$1 dll=$2 hand=$3 work=$4

. "$here/lib.sh"
# Wine's default locale, windows-1252, but for the third start.
messenger_begin --locale C.UTF-8 "$work" "$messenger_dir" "$hand" "$dll" || exit $?

tab=$'\t'
no_messaging="box${tab}Miranda IM${tab}No messaging plugins loaded. Please install/enable one of the messaging plugins, for instance, \"srmm.dll\""

# run WHAT FILE...: a start whose start-up work writes the FILEs (in the
# files folder): waits for them and for as many boxes as standard input
# lists, checks the boxes, that the messenger still runs and that it exits.
run() {
    local what=$1 events f
    shift
    events=$(cat)
    messenger_start
    for f in "$@"; do
        messenger_wait_file "$files/$f" 40
    done
    messenger_wait_events "$(printf '%s\n' "$events" | wc -l)" 20
    if messenger_running; then messenger_pass "$what: the messenger still runs"; else messenger_fail "$what: the messenger is gone"; fi
    messenger_check_events "$what" <<<"$events"
    if messenger_exit 30; then messenger_pass "$what: it exited cleanly"; else messenger_fail "$what: it did not exit cleanly"; fi
}


# holds WHAT PATTERN: the profile holds the bytes (a grep -P pattern of \xNN).
holds() {
    if LC_ALL=C grep -qaP "$2" "$(messenger_profile_file west)"; then
        messenger_pass "the profile holds $1"
    else
        messenger_fail "the profile does not hold $1"
    fi
}

files=$MESSENGER_WORK/files
mkdir -p "$files"
cp "$here/../../examples/contacts-1251.clb" "$files/in.clb"
grep -av 5678x013 "$files/in.clb" >"$files/good.clb"
path() { messenger_windows_path "$files/$1"; }

# 1. The import and a CLB export, on a Western system.
messenger_profile west
messenger_account_ini
messenger_ini start1 <<EOF
[K_Quorbel]
FileCodePage=d1251
StartupImport=b1
ClbPath=s$(path in.clb)
StartupExport=b1
FormatGSICQ=b0
ExportPath=s$(path west.clb)
EOF
run "import and CLB export under windows-1252" west.clb <<EOF
box${tab}8x${tab}Invalid UIN on line 6
box${tab}Done${tab}6 contacts imported\nThere are 6 contacts in the database
$no_messaging
EOF
messenger_same_lines "CLB export under windows-1252" "$files/good.clb" "$files/west.clb"
# A setting's name, type 253 and the length, then the UTF-8 bytes.
holds "the nickname Иван as UTF-8" '\x08MyHandle\xfd\x08\x00\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd'
holds "the group Друзья\\Школа as UTF-8" '\x05Group\xfd\x17\x00\xd0\x94\xd1\x80\xd1\x83\xd0\xb7\xd1\x8c\xd1\x8f\x5c\xd0\xa8\xd0\xba\xd0\xbe\xd0\xbb\xd0\xb0'
holds "the group entry Работа as UTF-8, with its flag byte" '\xfd\x0d\x00\x01\xd0\xa0\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x82\xd0\xb0'

# 2. The CDB export, on the same system.
messenger_ini start2 <<EOF
[K_Quorbel]
StartupImport=b0
FormatGSICQ=b1
ExportPath=s$(path west.cdb)
EOF
run "CDB export under windows-1252" west.cdb <<<"$no_messaging"
messenger_same_file "CDB export under windows-1252" "$here/expected-1251.cdb" "$files/west.cdb"

# With no code page named the export writes the names in the system's code
# page, windows-1252 here, which holds no Cyrillic letter: each is ?, and one
# notice counts the names (a group of two contacts once) and names the cure;
# every contact keeps its group's number, though the names look alike.
messenger_ini start2b <<EOF
[K_Quorbel]
FileCodePage=d0
FormatGSICQ=b1
ExportPath=s$(path bytes.cdb)
EOF
run "CDB export under windows-1252, no code page named" bytes.cdb <<EOF
box${tab}Warning${tab}11 names lost characters that the system's code page 1252 lacks: each was written as ?\nTo keep them, choose the files' code page on the options page (Plugins, Quorbel).
$no_messaging
EOF
LC_ALL=C tr '\300-\377' '[?*]' <"$here/expected-1251.cdb" >"$files/bytes-expected.cdb"
messenger_same_file "CDB export under windows-1252, no code page named" "$files/bytes-expected.cdb" "$files/bytes.cdb"

# 3. The same profile on a Russian system: the same two files.
export LANG=ru_RU.UTF-8
messenger_ini start3 <<EOF
[K_Quorbel]
FileCodePage=d1251
FormatGSICQ=b0
ExportPath=s$(path east.clb)
EOF
run "CLB export under windows-1251" east.clb <<<"$no_messaging"
messenger_same_file "CLB export under windows-1251" "$files/west.clb" "$files/east.clb"
messenger_ini start4 <<EOF
[K_Quorbel]
FormatGSICQ=b1
ExportPath=s$(path east.cdb)
EOF
run "CDB export under windows-1251" east.cdb <<<"$no_messaging"
messenger_same_file "CDB export under windows-1251" "$here/expected-1251.cdb" "$files/east.cdb"
# With no code page named, the system's is the file's: the same file.
messenger_ini start4b <<EOF
[K_Quorbel]
FileCodePage=d0
ExportPath=s$(path east-default.cdb)
EOF
run "CDB export under windows-1251, no code page named" east-default.cdb <<<"$no_messaging"
messenger_same_file "CDB export under windows-1251, no code page named" "$here/expected-1251.cdb" "$files/east-default.cdb"

# 4. Back on the Western system, the user at the contact list: every group
# opened (the list rewrites an opened group's entry), then a contact renamed
# in Cyrillic (F2). With every group open, the third row is Ольга, the fourth
# Дима, renamed Zoë, whose ë windows-1251 lacks. The next export holds the
# new names in windows-1251, the ë as ? and counted, and every group as it
# was.
export LANG=C.UTF-8
messenger_ini start5 <<EOF
$(messenger_list_placed)
[K_Quorbel]
StartupExport=b0
EOF
messenger_start
if messenger_wait_events 1 40 && messenger_wait_window '^Miranda IM$' 30; then
    sleep 1
    messenger_open_groups
    sleep 0.5
    xdotool key Down Down
    sleep 0.3
    xdotool key F2
    sleep 0.5
    xdotool type --delay 100 'Лена'
    sleep 0.3
    xdotool key Return
    sleep 1
    xdotool key Down F2
    sleep 0.5
    xdotool type --delay 100 'Zoë'
    sleep 0.3
    xdotool key Return
    sleep 1
else
    messenger_fail "the contact list did not come up"
fi
if messenger_exit 30; then messenger_pass "the contact list's work: it exited cleanly"; else messenger_fail "the contact list's work: it did not exit cleanly"; fi
holds "the new name Лена as UTF-8" '\x08MyHandle\xfd\x08\x00\xd0\x9b\xd0\xb5\xd0\xbd\xd0\xb0'
messenger_ini start6 <<EOF
[K_Quorbel]
FileCodePage=d1251
StartupExport=b1
FormatGSICQ=b0
ExportPath=s$(path renamed.clb)
EOF
run "CLB export after the contact list's work" renamed.clb <<EOF
box${tab}Warning${tab}1 name lost characters that code page 1251 lacks: each was written as ?
$no_messaging
EOF
# Ольга and Лена, Дима and Zo? in windows-1251.
LC_ALL=C sed -e 's/\xce\xeb\xfc\xe3\xe0;/\xcb\xe5\xed\xe0;/' -e 's/\xc4\xe8\xec\xe0;/Zo?;/' "$files/good.clb" \
    >"$files/renamed-expected.clb"
messenger_same_lines "CLB export after a group opened and a contact renamed" "$files/renamed-expected.clb" "$files/renamed.clb"

# 5. The default export of that profile, whose names and groups the contact
# list now keeps as it writes them, on a Russian system: the names in
# windows-1251, the ë as ? with the notice that names the cure, every group
# with its number.
export LANG=ru_RU.UTF-8
messenger_ini start7 <<EOF
[K_Quorbel]
FileCodePage=d0
FormatGSICQ=b1
ExportPath=s$(path renamed-default.cdb)
EOF
run "default CDB export after the contact list's work, under windows-1251" renamed-default.cdb <<EOF
box${tab}Warning${tab}1 name lost characters that the system's code page 1251 lacks: each was written as ?\nTo keep them, choose the files' code page on the options page (Plugins, Quorbel).
$no_messaging
EOF
LC_ALL=C sed -e 's/\xce\xeb\xfc\xe3\xe0;/\xcb\xe5\xed\xe0;/' -e 's/\xc4\xe8\xec\xe0;/Zo?;/' "$here/expected-1251.cdb" \
    >"$files/renamed-default-expected.cdb"
messenger_same_lines "default CDB export after the contact list's work" "$files/renamed-default-expected.cdb" "$files/renamed-default.cdb"

# 6. A new profile, on a Western system: a windows-1251 file imported as
# UTF-8. Each line that is no UTF-8 is a problem of its own and is not
# imported, and the summary counts them; nothing is kept as U+FFFD.
export LANG=C.UTF-8
{ printf 'Friends;11111111;Anna;\r\n'; cat "$files/in.clb"; } >"$files/mixed.clb"
printf 'Friends;22222222;Bob;\r\n' >"$files/ascii.clb"
messenger_profile utf8
messenger_account_ini 2
messenger_ini start8 <<EOF
[K_Quorbel]
FileCodePage=d65001
StartupImport=b1
ClbPath=s$(path mixed.clb)
StartupExport=b0
EOF
run "a windows-1251 file imported as UTF-8" <<EOF
box${tab}  ${tab}Characters not valid in the file's code page on line 2
box${tab}  ${tab}Characters not valid in the file's code page on line 3
box${tab}  ${tab}Characters not valid in the file's code page on line 4
box${tab}  ${tab}Characters not valid in the file's code page on line 5
box${tab}  ${tab}Characters not valid in the file's code page on line 6
box${tab}8x${tab}Invalid UIN on line 7
box${tab}  ${tab}Characters not valid in the file's code page on line 8
box${tab}Done${tab}1 contact imported\nThere are 1 contacts in the database\n6 lines were not valid in code page 65001 and were not imported
$no_messaging
EOF
if LC_ALL=C grep -qaP '\xef\xbf\xbd' "$(messenger_profile_file utf8)"; then
    messenger_fail "the profile holds U+FFFD"
else
    messenger_pass "the profile holds no U+FFFD"
fi

# 7. Code pages the system cannot use for a file are said, and taken as none.
messenger_ini start9 <<EOF
[K_Quorbel]
FileCodePage=d99999
ClbPath=s$(path ascii.clb)
StartupExport=b1
FormatGSICQ=b1
ExportPath=s$(path unusable.cdb)
EOF
run "code page 99999" unusable.cdb <<EOF
box${tab}Done${tab}1 contact imported\nThere are 2 contacts in the database\ncode page 99999 is not available here; names were taken as bytes
box${tab}Warning${tab}code page 99999 is not available here; names were written in the system's code page 1252
$no_messaging
EOF
messenger_ini start10 <<EOF
[K_Quorbel]
FileCodePage=d65000
StartupImport=b0
FormatGSICQ=b0
ExportPath=s$(path utf7.clb)
EOF
run "code page 65000" utf7.clb <<EOF
box${tab}Warning${tab}code page 65000 is not available here; names were written in the system's code page 1252
$no_messaging
EOF
printf 'Friends;22222222;Bob;\r\nFriends;11111111;Anna;\r\n' >"$files/utf7-expected.clb"
messenger_same_lines "CLB export with code page 65000 named" "$files/utf7-expected.clb" "$files/utf7.clb"

messenger_cleanup
messenger_verdict || exit 1
rm -rf "$MESSENGER_WORK/prefix"
exit 0
