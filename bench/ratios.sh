#!/usr/bin/env bash
# Prints the three speed ratios of the command line, each from the medians of
# several runs of both commands on the same files (run by hand):
#   1. import of a 10,000-line CLB file (100 nested groups) into a fresh
#      profile, against sqlite3's own .import of the file into a fresh database;
#   2. import of 20,000 such lines against 10,000 (linear growth);
#   3. CDB export of those 10,000 contacts, against a one-line awk conversion
#      of the same CLB file to CDB lines.
# Usage: bench/ratios.sh [RUNS]   (default 9; builds build/native first)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}

cmake --preset native >/dev/null
cmake --build build/native -j"$(nproc)" --target quorbel >/dev/null
quorbel=$PWD/build/native/quorbel
command -v sqlite3 >/dev/null || { echo "bench: sqlite3 is needed (apt-get install sqlite3)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# N lines over 100 groups: 10 outer groups with 9 inner groups each.
make_clb() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) {
            outer = i % 10; inner = int(i / 10) % 9
            printf "Team %d\\Squad %d;%d;Member %d;\r\n", outer, inner, 100000000 + i, i
        }
    }' >"$2"
}
make_clb 10000 "$work/10k.clb"
make_clb 20000 "$work/20k.clb"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times A and B in turn, RUNS times each after one warm-up of each, and
# prints "median-A median-B" in nanoseconds.
pair() {
    local a=$1 b=$2 i t ta=() tb=()
    bash -c "$a" >/dev/null 2>&1 || { echo "bench: this failed: $a" >&2; exit 1; }
    bash -c "$b" >/dev/null 2>&1 || { echo "bench: this failed: $b" >&2; exit 1; }
    for ((i = 0; i < runs; i++)); do
        t=$(now); bash -c "$a" >/dev/null 2>&1; ta+=($(($(now) - t)))
        t=$(now); bash -c "$b" >/dev/null 2>&1; tb+=($(($(now) - t)))
    done
    echo "$(printf '%s\n' "${ta[@]}" | median) $(printf '%s\n' "${tb[@]}" | median)"
}

report() {   # name, limit, "median-A median-B", label A, label B
    read -r a b <<<"$3"
    awk -v name="$1" -v limit="$2" -v a="$a" -v b="$b" -v la="$4" -v lb="$5" 'BEGIN {
        printf "%s\n  %-44s %8.1f ms\n  %-44s %8.1f ms\n  ratio %.2f (at most %s)\n",
               name, la, a / 1e6, lb, b / 1e6, a / b, limit
    }'
}

import_cmd() { echo "rm -f '$work/p.db'; '$quorbel' --profile '$work/p.db' import '$1'"; }
# sqlite3 splits rows at LF only; the CR goes into the empty fourth column.
sqlite_cmd="rm -f '$work/s.db'; sqlite3 '$work/s.db' 'CREATE TABLE t (grp, uin, nick, rest);' \
'.separator \";\" \"\\n\"' '.import $work/10k.clb t' 'SELECT count(*) FROM t;'"

# Each timed command must have done its whole job.
expect_lines() {   # file, count
    local n
    n=$(wc -l <"$1")
    [ "$n" -eq "$2" ] || { echo "bench: $1 holds $n lines, not $2" >&2; exit 1; }
}
contacts_in() { "$quorbel" --profile "$1" contacts --json | grep -c '"handle"'; }
expect_contacts() {   # profile, count
    local n
    n=$(contacts_in "$1")
    [ "$n" -eq "$2" ] || { echo "bench: $1 holds $n contacts, not $2" >&2; exit 1; }
}

echo "medians of $runs runs each"
r1=$(pair "$(import_cmd "$work/10k.clb")" "$sqlite_cmd")
expect_contacts "$work/p.db" 10000
[ "$(sqlite3 "$work/s.db" 'SELECT count(*) FROM t')" -eq 10000 ] || { echo "bench: sqlite3 .import fell short" >&2; exit 1; }
report "1. import of 10,000 lines into a fresh profile" 10 "$r1" "quorbel import" "sqlite3 .import"

r2=$(pair "$(import_cmd "$work/20k.clb")" "$(import_cmd "$work/10k.clb")")
report "2. import of 20,000 lines against 10,000" 2.3 "$r2" "quorbel import, 20,000" "quorbel import, 10,000"

"$quorbel" --profile "$work/e.db" import "$work/10k.clb" >/dev/null 2>&1
r3=$(pair "'$quorbel' --profile '$work/e.db' export --cdb '$work/out.cdb'" \
    "awk -F ';' '{ print \$1 \";\" \$2 \";\" \$3 \";0;0;0;ICQ;\\r\" }' '$work/10k.clb' >'$work/awk.cdb'")
expect_lines "$work/out.cdb" 10000
expect_lines "$work/awk.cdb" 10000
report "3. CDB export of 10,000 contacts" 20 "$r3" "quorbel export --cdb" "awk"
