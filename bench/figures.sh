#!/usr/bin/env bash
# Prints the stand-in's speed figures side by side with the limit of the same
# work, in one run; each ratio taken pair by pair (the two commands run in
# turn, which one goes first alternating from pair to pair, after one warm-up
# of each) and given as the median of the pairs:
#   1. `quorbel contacts` on a messenger's profile of 10,000 contacts and
#      100,000 events, against the bare walk of its contact chain
#      (bench/dat_chain_walk.c, its start included);
#   2. an import of 10,000 lines into a copy of that profile, against a copy
#      of the profile flushed to the disk (bench/copy_fsync.c: the least a
#      whole-file safe write costs);
#   3. an import of N CLB lines (90 nested groups) into a new SQLite profile,
#      against sqlite3's own .import of the same rows as CSV;
#   4. `export --cdb` of those N contacts, against the minimal C writer from
#      memory (bench/cdb_from_memory.c); the two files are compared;
# and the in-use check's figure, from its own script when it is there.
# Both sides of a pair are started the same way: each program run straight
# from this script, without a shell of its own; what a side needs beforehand
# (a copy to import into, no file where a new one goes) is made before its
# clock starts.
# Usage: bench/figures.sh [RUNS [N]]   (defaults 9 and 1,000,000; builds
# build/native first, and the C programs with cc into the work folder;
# QUORBEL=PROGRAM times that program instead, such as an earlier build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/pairs.sh
runs=${1:-9}
n=${2:-1000000}

cmake --preset native -DQUORBEL_BENCH=ON >/dev/null
cmake --build build/native -j4 --target quorbel dat_profile_make >/dev/null
quorbel=$PWD/build/native/quorbel
[ -z "${QUORBEL:-}" ] || quorbel=$(realpath "$QUORBEL")
command -v sqlite3 >/dev/null || { echo "bench: sqlite3 is needed (apt-get install sqlite3)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for c in dat_chain_walk copy_fsync cdb_from_memory; do
    cc -O2 -o "$work/$c" "bench/$c.c"
done

build/native/dat_profile_make "$work/p.dat" 10000 100000
awk 'BEGIN {
    for (i = 1; i <= 10000; i++)
        printf "Team %d\\Squad %d;%d;Member %d;\r\n", i % 10, int(i / 10) % 9, 200000000 + i, i
}' >"$work/10k.clb"
# The contacts of bench/cdb_from_memory.c, as a CLB file and as CSV rows.
awk -v n="$n" 'BEGIN {
    for (i = 1; i <= n; i++)
        printf "Team %d\\Squad %d;%d;Member %d;\r\n", i % 10, int(i / 10) % 9, 100000000 + i, i
}' >"$work/n.clb"
awk -v n="$n" 'BEGIN {
    for (i = 1; i <= n; i++)
        printf "Team %d\\Squad %d,%d,Member %d\n", i % 10, int(i / 10) % 9, 100000000 + i, i
}' >"$work/n.csv"

# The sides: NAME_setup (untimed, may be empty) and NAME_run (timed).
list_setup() { :; }
list_run() { "$quorbel" --profile "$work/p.dat" contacts; }
walk_setup() { :; }
walk_run() { "$work/dat_chain_walk" "$work/p.dat"; }
datimport_setup() { cp "$work/p.dat" "$work/q.dat"; }
datimport_run() { "$quorbel" --profile "$work/q.dat" import "$work/10k.clb"; }
copy_setup() { rm -f "$work/r.dat"; }
copy_run() { "$work/copy_fsync" "$work/p.dat" "$work/r.dat"; }
import_setup() { rm -f "$work/n.db"; }
import_run() { "$quorbel" --profile "$work/n.db" import "$work/n.clb"; }
sqlite_setup() { rm -f "$work/s.db"; }
sqlite_run() { sqlite3 "$work/s.db" 'CREATE TABLE t (grp, uin, nick);' ".import --csv $work/n.csv t"; }
export_setup() { rm -f "$work/out.cdb"; }
export_run() { "$quorbel" --profile "$work/n.db" export --cdb "$work/out.cdb"; }
writer_setup() { rm -f "$work/c.cdb"; }
writer_run() { "$work/cdb_from_memory" "$n" "$work/c.cdb"; }

# Runs side NAME once and prints its wall time in nanoseconds.
run_once() {
    local t
    "$1_setup"
    t=$(date +%s%N)
    "$1_run" >/dev/null 2>"$work/err" || { echo "bench: $1 failed" >&2; cat "$work/err" >&2; exit 1; }
    echo $(($(date +%s%N) - t))
}

# Each timed command must have done its whole job.
expect() {   # what, found, wanted
    [ "$2" = "$3" ] || { echo "bench: $1 gave $2, not $3" >&2; exit 1; }
}

# One figure: its pair, then its line.
figure() {   # label, aim, side A, side B
    local r a b ratio
    r=$(bench_pairs "$runs" 1 run_once "$3" "$4") || { echo "bench: $1: a run failed" >&2; exit 1; }
    read -r a b ratio <<<"$r"
    awk -v l="$1" -v aim="$2" -v a="$a" -v b="$b" -v r="$ratio" 'BEGIN {
        unit = a >= 1e9 ? "s" : "ms"; d = a >= 1e9 ? 1e9 : 1e6
        printf "%-66s %6.2f  (aim %s; %.3g %s against %.3g %s)\n", l, r, aim, a / d, unit, b / d, unit
    }'
}

size=$(stat -c %s "$work/p.dat")
awk -v size="$size" -v runs="$runs" -v n="$n" 'BEGIN {
    printf "medians of %d paired runs; the profile %.1f MB (10,000 contacts, 100,000 events); N = %d\n", runs, size / 1048576, n
}'
figure "1. contacts on the profile / bare C walk of its contacts" "<= 2" list walk
expect "the walk" "$("$work/dat_chain_walk" "$work/p.dat")" "10000 contacts"
figure "2. import of 10,000 lines into it / copy and fsync" "<= 2" datimport copy
cmp -s "$work/p.dat" "$work/r.dat" || { echo "bench: the copy differs from the profile" >&2; exit 1; }
figure "3. import of N lines into a new SQLite profile / sqlite3 .import" "<= 2" import sqlite
expect "the SQLite profile's contacts" "$("$quorbel" --profile "$work/n.db" contacts --json | grep -c '"handle"')" "$n"
expect "sqlite3's table" "$(sqlite3 "$work/s.db" 'SELECT count(*) FROM t')" "$n"
figure "4. export --cdb of N contacts / minimal C writer" "<= 6" export writer
cmp -s "$work/out.cdb" "$work/c.cdb" || { echo "bench: the C writer's lines differ from the export's" >&2; exit 1; }
# The in-use check of a profile nobody holds has a script of its own, which
# starts idle processes until 300 run.
bash bench/in_use_bench.sh
