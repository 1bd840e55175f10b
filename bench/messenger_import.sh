#!/usr/bin/env bash
# The main-menu import of big CLB files in the real messenger, under Wine,
# timed from the open dialog's answer to the summary box:
#
#   [QUORBEL_BENCH_RUNS=R] bash bench/messenger_import.sh [MESSENGER_DIR [N...]]
#
# MESSENGER_DIR defaults to $QUORBEL_MESSENGER_DIR, else ../shared/messenger;
# the sizes to 5000 10000 100000 lines. Each size gets a new profile with an
# ICQ account in one Wine prefix (tests/messenger/lib.sh), and a file of N
# contacts in 90 groups, a third of them nested. Each size is imported R
# times (1 unless told), each time into a new profile, and its median time
# printed, one line per size, with the time the messenger then took to
# close when asked (what the contact list still does after the summary
# delays it); then the ratio of the last size's median to the one's before
# it. The machine's other work moves single runs a lot. The DLL and the
# hand are the win32 build's (build/win32; QUORBEL_DLL and QUORBEL_HAND
# name others). Leaves its work in build/win32/messenger-bench (or
# QUORBEL_BENCH_WORK), the prefix removed at the end.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
messenger_dir=${1:-${QUORBEL_MESSENGER_DIR:-$root/../shared/messenger}}
[ $# -gt 0 ] && shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(5000 10000 100000)
dll=${QUORBEL_DLL:-$root/build/win32/K_Quorbel.dll}
hand=${QUORBEL_HAND:-$root/build/win32/messenger_hand.exe}
work=${QUORBEL_BENCH_WORK:-$root/build/win32/messenger-bench}
limit=${QUORBEL_BENCH_LIMIT:-1800}   # seconds one import may take

for f in "$dll" "$hand"; do
    [ -f "$f" ] || { echo "no $f: build the win32 preset first" >&2; exit 1; }
done
. "$root/tests/messenger/lib.sh"
messenger_begin "$work" "$messenger_dir" "$hand" "$dll" || exit $?

files=$MESSENGER_WORK/files
mkdir -p "$files"

# clb N FILE: N contacts, UINs from 100000001, in 90 groups of which every
# third is nested under the one before it.
clb() {
    awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++) {
            g = i % 90
            group = (g % 3 == 2) ? sprintf("Group %02d\\Sub %02d", g - 1, g) : sprintf("Group %02d", g)
            printf "%s;%d;Contact %d;\r\n", group, 100000001 + i, i
        }
    }' >"$2"
}

# The messenger's locale must not turn the figures' decimal points into commas.
awk() { LC_ALL=C command awk "$@"; }

# now: seconds since the epoch, with fractions.
now() { date +%s.%N; }

# events_at_least COUNT SECONDS: like messenger_wait_events, quietly, at a
# finer step; prints nothing.
events_at_least() {
    local count=$1 end
    end=$(awk -v t="$(now)" -v s="$2" 'BEGIN { printf "%.3f", t + s }')
    while [ "$(wc -l <"$MESSENGER_RUN/events.log")" -lt "$count" ]; do
        awk -v t="$(now)" -v e="$end" 'BEGIN { exit !(t > e) }' && return 1
        sleep 0.05
    done
}

runs=${QUORBEL_BENCH_RUNS:-1}
# median NUMBER...: the middle one (of an even count, the lower middle one).
median() { printf '%s\n' "$@" | LC_ALL=C sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
declare -A took
# import_once N RUN: one timed import of N lines into a new profile; its time
# in seconds in $took_now, its summary box in $summary.
import_once() {
    local n=$1 r=$2 started ended try
    messenger_profile "bench$n-$r"
    messenger_account_ini "bench$n-$r"
    messenger_ini "bench$n-$r" <<'EOF'
[K_Quorbel]
ImportMenu=b1
EOF
    messenger_answer "$files/in-$n.clb"
    messenger_start
    if ! { messenger_wait_events 1 60 && messenger_wait_window '^Miranda IM$' 30; }; then
        echo "size $n: the messenger did not come up" >&2
        messenger_cleanup
        exit 1
    fi
    sleep 1
    started=""
    for try in 1 2 3; do
        messenger_tray_menu m Down Return && events_at_least 2 15 && { started=$(now); break; }
        xdotool key Escape Escape 2>/dev/null
    done
    if [ -z "$started" ]; then
        echo "size $n: the main menu's import gave no open dialog" >&2
        messenger_cleanup
        exit 1
    fi
    if ! events_at_least 3 "$limit"; then
        echo "size $n: no summary after $limit s" >&2
        messenger_cleanup
        exit 1
    fi
    ended=$(now)
    took_now=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }')
    summary=$(tail -n 1 "$MESSENGER_RUN/events.log" | cut -f3)
    # What the contact list still does after the summary shows in how long
    # the messenger takes to close: it closes once its thread is free.
    messenger_exit "$limit" || echo "size $n: the messenger did not exit cleanly" >&2
    closed_now=$(awk -v a="$ended" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
}

for n in "${sizes[@]}"; do
    clb "$n" "$files/in-$n.clb"
    times=() closes=()
    for ((r = 1; r <= runs; r++)); do
        import_once "$n" "$r"
        times+=("$took_now")
        closes+=("$closed_now")
    done
    took[$n]=$(median "${times[@]}")
    printf '%7d lines: %8s s, the median of %s; then closed in %s s, the median of %s  (%s)\n' \
        "$n" "${took[$n]}" "${times[*]}" "$(median "${closes[@]}")" "${closes[*]}" "$summary"
done

count=${#sizes[@]}
if [ "$count" -ge 2 ]; then
    a=${sizes[count - 2]} b=${sizes[count - 1]}
    awk -v a="$a" -v b="$b" -v ta="${took[$a]}" -v tb="${took[$b]}" \
        'BEGIN { printf "%d lines / %d lines: %.2f (at most %.0f for a linear import)\n", b, a, tb / ta, 1.2 * b / a }'
fi
messenger_cleanup
rm -rf "$MESSENGER_WORK/prefix"
