#!/usr/bin/env bash
# Prints the four figures of the stand-in's speed and memory, each ratio taken
# run by run in pairs (A, B, then B, A, ...) and given as the median of the pairs:
#   1. import of N contacts (a CLB file, 90 nested groups) into a fresh profile,
#      against sqlite3's own .import of the same rows as CSV into a 3-column
#      table of a fresh database;
#   2. the peak memory of that import (its largest resident size), per contact;
#   3. CDB export of those N contacts, against a minimal C program
#      (bench/cdb_from_memory.c) that writes the same bytes from records in
#      memory; the two files are compared;
#   4. import of 4N contacts against N (linear growth).
# Usage: bench/ratios.sh [RUNS [N]]   (defaults 3 and 1,000,000; builds
# build/native first, and the C program with cc into the work folder;
# QUORBEL=PROGRAM times that program instead, such as an earlier build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/pairs.sh
runs=${1:-3}
n=${2:-1000000}

if [ -n "${QUORBEL:-}" ]; then
    quorbel=$(realpath "$QUORBEL")
else
    cmake --preset native >/dev/null
    cmake --build build/native -j8 --target quorbel >/dev/null
    quorbel=$PWD/build/native/quorbel
fi
command -v sqlite3 >/dev/null || { echo "bench: sqlite3 is needed (apt-get install sqlite3)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: GNU time is needed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/cdb_from_memory" bench/cdb_from_memory.c

# N contacts over 90 groups: 10 outer groups with 9 inner groups each.
make_clb() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++)
            printf "Team %d\\Squad %d;%d;Member %d;\r\n", i % 10, int(i / 10) % 9, 100000000 + i, i
    }' >"$2"
}
make_csv() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++)
            printf "Team %d\\Squad %d,%d,Member %d\n", i % 10, int(i / 10) % 9, 100000000 + i, i
    }' >"$2"
}
make_clb "$n" "$work/1x.clb"
make_clb $((4 * n)) "$work/4x.clb"
make_csv "$n" "$work/1x.csv"

# Runs a command (a shell text) once; prints "wall-seconds peak-kilobytes".
measure() {
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/time" bash -c "$1" >/dev/null 2>"$work/err" ||
        { echo "bench: this failed: $1" >&2; cat "$work/err" >&2; exit 1; }
    t1=$(date +%s%N)
    echo "$(awk -v d=$((t1 - t0)) 'BEGIN { printf "%.4f", d / 1e9 }') $(cat "$work/time")"
}

# Times A and B in pairs (bench/pairs.sh); prints "median-A median-B
# median-ratio median-peak-of-A" (seconds, seconds, A/B, kilobytes).
pair() { bench_pairs "$runs" 0 measure "$1" "$2"; }

report() {   # name, aim, "A B ratio peak", label A, label B
    read -r a b r _ <<<"$3"
    awk -v name="$1" -v aim="$2" -v a="$a" -v b="$b" -v r="$r" -v la="$4" -v lb="$5" 'BEGIN {
        printf "%s\n  %-40s %8.2f s\n  %-40s %8.2f s\n  ratio %.2f (aim: at most %s)\n", name, la, a, lb, b, r, aim
    }'
}

import_cmd() { echo "rm -f '$work/$2'; '$quorbel' --profile '$work/$2' import '$1'"; }
sqlite_cmd="rm -f '$work/s.db'; sqlite3 '$work/s.db' 'CREATE TABLE t (grp, uin, nick);' '.import --csv $work/1x.csv t'"

# Each timed command must have done its whole job.
expect_count() {   # what, count found, count wanted
    [ "$2" -eq "$3" ] || { echo "bench: $1 holds $2, not $3" >&2; exit 1; }
}
contacts_in() { "$quorbel" --profile "$1" contacts --json | grep -c '"handle"'; }

echo "$n contacts; medians of $runs paired runs"
r1=$(pair "$(import_cmd "$work/1x.clb" 1x.db)" "$sqlite_cmd")
expect_count "$work/1x.db" "$(contacts_in "$work/1x.db")" "$n"
expect_count "$work/s.db" "$(sqlite3 "$work/s.db" 'SELECT count(*) FROM t')" "$n"
report "1. import of $n contacts into a fresh profile" 2 "$r1" "quorbel import" "sqlite3 .import"
read -r _ _ _ peak <<<"$r1"
awk -v peak="$peak" -v n="$n" 'BEGIN {
    printf "2. peak memory of that import\n  %.0f MB, %.0f bytes per contact (aim: at most 250)\n", peak / 1024, peak * 1024 / n
}'

r3=$(pair "'$quorbel' --profile '$work/1x.db' export --cdb '$work/out.cdb'" \
    "'$work/cdb_from_memory' $n '$work/c.cdb'")
cmp "$work/out.cdb" "$work/c.cdb" || { echo "bench: the C program's lines differ from the export's" >&2; exit 1; }
report "3. CDB export of $n contacts" 6 "$r3" "quorbel export --cdb" "minimal C program"

r4=$(pair "$(import_cmd "$work/4x.clb" 4x.db)" "$(import_cmd "$work/1x.clb" 1x.db)")
expect_count "$work/4x.db" "$(contacts_in "$work/4x.db")" $((4 * n))
report "4. import of $((4 * n)) contacts against $n" 4.2 "$r4" "quorbel import, 4N" "quorbel import, N"
