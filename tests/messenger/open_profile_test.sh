#!/usr/bin/env bash
# quorbel on a profile that the messenger has open (Miranda IM under Wine,
# K_Quorbel.dll in it), unattended:
#
#   open_profile_test.sh MESSENGER_DIR DLL HAND_EXE WORK QUORBEL PROFILES_DIR DAT_EVENTS
#
# The messenger is started on a copy of history-1251.dat, with the DLL's
# start-up import of three contacts (written into the open profile by the
# messenger itself) and its start-up export. While it runs, quorbel's import
# and add of that copy are refused, naming miranda32.exe and its process, and
# leave the file in place; an export and a listing go on and say that the
# messenger may hold newer data. Then the messenger exits, and what it wrote
# is all there: the same file, its contacts (quorbel's listing, and a second
# start's own export), and the message history, every event chain whole
# (DAT_EVENTS, a native program of the test suite, prints "CONTACT
# EVENTCOUNT" for each contact with events and "broken ..." where a chain is
# not whole: the history's lines and the lines after must be the same). A
# third start comes while quorbel writes the profile again and again: no
# write of either is lost.
# Exits 0 when everything held, 77 (skipped) when no messenger folder, no
# native quorbel or no native checker is given, 1 otherwise. WORK keeps the
# logs.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
messenger_dir=$1 dll=$2 hand=$3 work=$4 quorbel=$5 profiles=$6 dat_events=$7

. "$here/lib.sh"
messenger_begin --native quorbel "$quorbel" QUORBEL_NATIVE_PROGRAM \
    --native dat_events "$dat_events" QUORBEL_NATIVE_DAT_EVENTS --profiles "$profiles" \
    "$work" "$messenger_dir" "$hand" "$dll" || exit $?
export XDG_CONFIG_HOME=$work/config

q() { "$quorbel" --codepage 1251 --profile "$p" "$@"; }

printf 'Gruppe;777101;Ivan;\r\nGruppe;777102;Lena;\r\nGeneral;777103;Solo;\r\n' >"$work/in.clb"
printf 'Gruppe;555001;Refused;\r\n' >"$work/refused.clb"

p=$(messenger_profile_file open)
mkdir -p "$(dirname "$p")" && cp "$profiles/history-1251.dat" "$p" && chmod u+w "$p"
history=$("$dat_events" "$profiles/history-1251.dat")
messenger_profile open
messenger_ini open1 <<INI
[K_Quorbel]
StartupImport=b1
ClbPath=s$(messenger_windows_path "$work/in.clb")
StartupExport=b1
FormatGSICQ=b0
ExportPath=s$(messenger_windows_path "$work/first.clb")
INI
inode=$(stat -c %i "$p")
messenger_start
if ! messenger_wait_file "$work/first.clb" 120 || ! messenger_wait_window '^Miranda IM$' 60; then
    messenger_fail "the messenger did not start on the profile"
fi
sleep 2

# The messenger's process, as quorbel must name it: the miranda32.exe that
# has this profile open (other tests may run a messenger of their own).
pid=""
for d in /proc/[0-9]*; do
    [ "$(cat "$d/comm" 2>/dev/null)" = miranda32.exe ] || continue
    for fd in "$d"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$p" ] && pid=${d#/proc/} && break
    done
done
[ -n "$pid" ] && messenger_pass "the messenger runs as miranda32.exe, process $pid" || messenger_fail "no process miranda32.exe"
refusal="quorbel: the profile $p is open in miranda32.exe (process $pid); close it there first"

# refused WHAT COMMAND...: quorbel refuses it with exit 1 and the message,
# and the profile is the file the messenger has open, with nothing beside it.
refused() {
    local what=$1 err status
    shift
    err=$(q "$@" 2>&1 >/dev/null)
    status=$?
    if [ $status = 1 ] && [ "$err" = "$refusal" ]; then
        messenger_pass "$what: refused with exit 1: $err"
    else
        messenger_fail "$what: exit $status, and not the refusal: $err"
    fi
    [ "$(stat -c %i "$p")" = "$inode" ] && messenger_pass "$what: the profile is the file the messenger has open" ||
        messenger_fail "$what: the profile was replaced"
    [ -z "$(find "$(dirname "$p")" -name '*quorbel*')" ] && messenger_pass "$what: nothing left beside the profile" ||
        messenger_fail "$what: left beside the profile: $(ls -a "$(dirname "$p")")"
}
refused import import "$work/refused.clb"
refused add add ICQ 555002 Added

# An export and a listing only read: they go on, and say once that the
# messenger may hold newer data.
notice="quorbel: warning: the profile $p is open in miranda32.exe (process $pid), which may hold newer data than the file shows"
goes_on() {
    local what=$1 status
    shift
    q "$@" >"$work/$what.out" 2>"$work/$what.err"
    status=$?
    [ $status = 0 ] && messenger_pass "$what goes on" || messenger_fail "$what: exit $status: $(cat "$work/$what.err")"
    [ "$(grep -c 'is open in' "$work/$what.err")" = 1 ] && grep -qxF "$notice" "$work/$what.err" &&
        messenger_pass "$what says once that the messenger may hold newer data" ||
        messenger_fail "$what: its messages: $(cat "$work/$what.err")"
    [ "$(stat -c %i "$p")" = "$inode" ] && messenger_pass "$what: the profile is the file the messenger has open" ||
        messenger_fail "$what: the profile was replaced"
}
goes_on export export --clb "$work/quorbel-open.clb"
grep -q ';777101;Ivan;' "$work/quorbel-open.clb" && messenger_pass "the export holds the messenger's contacts" ||
    messenger_fail "the export lacks the contacts the messenger imported"
goes_on contacts contacts
grep -q '^ICQ  *777101 ' "$work/contacts.out" && messenger_pass "the listing shows the messenger's contacts" ||
    messenger_fail "the listing: $(cat "$work/contacts.out")"

messenger_running && messenger_pass "the messenger still runs" || messenger_fail "the messenger is gone"
messenger_exit 60 && messenger_pass "the messenger exited cleanly" || messenger_fail "the messenger did not exit cleanly"

# What the messenger wrote is in the profile at its path.
[ "$(stat -c %i "$p")" = "$inode" ] && messenger_pass "after the exit, the profile is the file the messenger wrote" ||
    messenger_fail "after the exit, the profile is another file"
after=$("$dat_events" "$p")
if [ "$after" = "$history" ] && [ -n "$history" ]; then
    messenger_pass "every event chain is whole: $(awk '{ n += $2 } END { print n }' <<<"$history") events in $(wc -l <<<"$history") chains"
else
    messenger_fail "the event chains differ from the history's (history, then now):"
    printf '%s\n--\n%s\n' "$history" "$after"
fi
listing=$(q contacts 2>>"$work/quorbel.err")
for uin in 777101 777102 777103 100001; do
    grep -q "^ICQ  *$uin " <<<"$listing" && messenger_pass "the messenger's contact $uin is in the profile" ||
        messenger_fail "the contact $uin is missing"
done
grep -qE '55500[12]' <<<"$listing" && messenger_fail "a contact of a refused command is in the profile" ||
    messenger_pass "no contact of the refused commands is in the profile"

# The messenger's own view, at a second start: its export is quorbel's.
q export --clb "$work/quorbel.clb" >/dev/null 2>>"$work/quorbel.err" || messenger_fail "quorbel's export of the closed profile failed"
messenger_ini open2 <<INI
[K_Quorbel]
StartupImport=b0
StartupExport=b1
FormatGSICQ=b0
ExportPath=s$(messenger_windows_path "$work/second.clb")
INI
messenger_start
messenger_wait_file "$work/second.clb" 120 && sleep 2 || messenger_fail "the second start did not export"
messenger_exit 60 || messenger_fail "the messenger did not exit cleanly after its second start"
cmp -s "$work/quorbel.clb" "$work/second.clb" && cmp -s "$work/first.clb" "$work/second.clb" &&
    messenger_pass "the messenger's export at its second start is its first one and quorbel's, byte for byte" ||
    messenger_fail "the exports differ: $(diff <(cat -A "$work/first.clb") <(cat -A "$work/second.clb") | head; diff <(cat -A "$work/quorbel.clb") <(cat -A "$work/second.clb") | head)"

# A messenger that starts while quorbel writes the profile: quorbel adds a
# contact again and again while the messenger starts (and imports three
# contacts of its own) until the messenger has the profile open. Each add
# is stored, or refused with exit 1 while the messenger opens the file; the
# messenger has the profile at its path open, and once it has exited, what
# it imported and every contact quorbel said it added are all there.
printf 'Gruppe;777201;Vera;\r\nGruppe;777202;Oleg;\r\nGeneral;777203;Nina;\r\n' >"$work/in3.clb"
messenger_ini open3 <<INI
[K_Quorbel]
StartupImport=b1
ClbPath=s$(messenger_windows_path "$work/in3.clb")
StartupExport=b1
FormatGSICQ=b0
ExportPath=s$(messenger_windows_path "$work/third.clb")
INI
# The miranda32.exe process that has the profile open, if any.
holder() {
    local d fd
    for d in /proc/[0-9]*; do
        [ "$(cat "$d/comm" 2>/dev/null)" = miranda32.exe ] || continue
        for fd in "$d"/fd/*; do
            [ "$(readlink "$fd" 2>/dev/null)" = "$p" ] && echo "${d#/proc/} $fd" && return 0
        done
    done
    return 1
}
# The adds run from before the start until the messenger has the profile
# open, each line "UIN EXIT" in adds.txt.
rm -f "$work/stop-adds" "$work/adds.txt"
(
    uin=555100
    while [ ! -e "$work/stop-adds" ] && ((uin < 556000)); do
        uin=$((uin + 1))
        q add ICQ "$uin" "During $uin" >/dev/null 2>>"$work/during-start.err"
        echo "$uin $?" >>"$work/adds.txt"
    done
) &
adder=$!
sleep 1
messenger_start
deadline=$((SECONDS + 120))
while ((SECONDS < deadline)) && ! holder >/dev/null; do
    sleep 0.05
done
held=$(holder)
touch "$work/stop-adds"
wait "$adder"
added=($(awk '$2 == 0 { print $1 }' "$work/adds.txt"))
refusals=$(awk '$2 == 1' "$work/adds.txt" | wc -l)
others=$(awk '$2 != 0 && $2 != 1' "$work/adds.txt" | wc -l)
[ -n "$held" ] && messenger_pass "the messenger opened the profile while quorbel wrote it: ${#added[@]} adds stored, $refusals refused" ||
    messenger_fail "the messenger never opened the profile"
((${#added[@]} > 0)) && [ "$others" = 0 ] &&
    messenger_pass "every add during the start was stored or refused with exit 1" ||
    messenger_fail "${#added[@]} adds stored, $others ended otherwise: $(cat "$work/during-start.err")"
messenger_wait_file "$work/third.clb" 120 && messenger_wait_window '^Miranda IM$' 60 && sleep 2 ||
    messenger_fail "the third start did not come up"
if held=$(holder); then
    [ "$(stat -L -c %i "${held#* }")" = "$(stat -c %i "$p")" ] &&
        messenger_pass "the file the messenger has open is the profile at its path" ||
        messenger_fail "the messenger has a file open that is no longer the profile"
else
    messenger_fail "the messenger no longer has the profile open"
fi
err=$(q add ICQ 555999 Late 2>&1 >/dev/null)
[ $? = 1 ] && messenger_pass "an add while the messenger runs is refused: $err" || messenger_fail "an add while the messenger runs: $err"
messenger_exit 60 || messenger_fail "the messenger did not exit cleanly after its third start"
listing=$(q contacts 2>>"$work/quorbel.err")
lost=""
for u in 777201 777202 777203 "${added[@]}"; do
    grep -q "^ICQ  *$u " <<<"$listing" || lost+=" $u"
done
[ -z "$lost" ] && messenger_pass "the messenger's contacts and the ${#added[@]} quorbel stored are all in the profile" ||
    messenger_fail "missing from the profile:$lost"
grep -q '^ICQ  *555999 ' <<<"$listing" && messenger_fail "the refused add is in the profile" ||
    messenger_pass "the refused add is not in the profile"
after=$("$dat_events" "$p")
[ "$after" = "$history" ] && messenger_pass "the history is still whole" ||
    messenger_fail "the event chains changed: $(printf '%s\n--\n%s' "$history" "$after")"

messenger_cleanup
messenger_verdict
