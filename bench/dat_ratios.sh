#!/usr/bin/env bash
# Prints the speed of quorbel on a messenger's profile of 10,000 contacts with
# 100,000 events of history (made by dat_profile_make), each from the medians
# of several runs, as ratios to reading the whole file once (cat FILE), timed
# in the same run:
#   1. `quorbel contacts` (the listing; the history is never read);
#   2. an import of 10,000 new lines (100 nested groups) into a copy of the
#      profile, against the copy followed by writing the file once more.
# For scale, the same listing on an SQLite profile of the same contacts.
# Usage: bench/dat_ratios.sh [RUNS]   (default 9; builds build/native first)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}

cmake --preset native -DQUORBEL_BENCH=ON >/dev/null
cmake --build build/native -j8 --target quorbel dat_profile_make >/dev/null
quorbel=$PWD/build/native/quorbel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/native/dat_profile_make "$work/p.dat" 10000 100000
awk 'BEGIN {
    for (i = 1; i <= 10000; i++)
        printf "Team %d\\Squad %d;%d;Member %d;\r\n", i % 10, int(i / 10) % 9, 200000000 + i, i
}' >"$work/10k.clb"
# The profile's own contacts, for the SQLite profile.
awk 'BEGIN { for (i = 0; i < 10000; i++) printf "Team %d;%d;Member %d;\r\n", i % 10, 100000000 + i, i }' >"$work/same.clb"
"$quorbel" --profile "$work/p.db" import "$work/same.clb" >/dev/null

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times each command in turn, RUNS times after one warm-up, and prints the
# medians in nanoseconds, one per command.
times() {
    local i c t
    declare -A all
    for c in "$@"; do bash -c "$c" >/dev/null 2>&1 || { echo "bench: this failed: $c" >&2; exit 1; }; done
    for ((i = 0; i < runs; i++)); do
        for c in "$@"; do
            t=$(now); bash -c "$c" >/dev/null 2>&1; all[$c]+="$(($(now) - t)) "
        done
    done
    for c in "$@"; do printf '%s\n' ${all[$c]} | median; done
}

cat_cmd="cat '$work/p.dat' >/dev/null"
list_cmd="'$quorbel' --profile '$work/p.dat' contacts"
import_cmd="cp '$work/p.dat' '$work/q.dat' && '$quorbel' --profile '$work/q.dat' import '$work/10k.clb'"
copy_cmd="cp '$work/p.dat' '$work/q.dat' && cp '$work/p.dat' '$work/r.dat'"
db_cmd="'$quorbel' --profile '$work/p.db' contacts"
mapfile -t t < <(times "$cat_cmd" "$list_cmd" "$import_cmd" "$copy_cmd" "$db_cmd")
size=$(stat -c %s "$work/p.dat")
awk -v size="$size" -v c="${t[0]}" -v l="${t[1]}" -v i="${t[2]}" -v w="${t[3]}" -v d="${t[4]}" 'BEGIN {
    printf "profile: %.1f MB, 10,000 contacts, 100,000 events\n", size / 1048576
    printf "  %-52s %8.1f ms\n", "cat FILE (reading it once)", c / 1e6
    printf "  %-52s %8.1f ms  ratio %.2f\n", "quorbel contacts", l / 1e6, l / c
    printf "  %-52s %8.1f ms  ratio %.2f\n", "copy, then import of 10,000 lines", i / 1e6, i / c
    printf "  %-52s %8.1f ms  ratio %.2f\n", "copy, then writing the file once more (cp)", w / 1e6, w / c
    printf "  %-52s %8.1f ms  ratio %.2f\n", "quorbel contacts, the same contacts in SQLite", d / 1e6, d / c
}'
