#!/usr/bin/env bash
# Prints the speed of quorbel on a messenger's profile of 10,000 contacts with
# 100,000 events of history (made by dat_profile_make), each figure a ratio
# taken pair by pair (the two commands run in turn, which one goes first
# alternating from pair to pair, after one warm-up of each) and given as the
# median of the pairs:
#   1. `quorbel contacts` (the listing; the history is never read), against
#      reading the whole file once (cat FILE);
#   2. a copy of the profile and an import of 10,000 new lines (100 nested
#      groups) into it, against the copy alone (cp of the same file);
# and for scale, the same listing on an SQLite profile of the same contacts,
# against cat FILE.
# Usage: bench/dat_ratios.sh [RUNS]   (default 9; builds build/native first;
# QUORBEL=PROGRAM times that program instead, such as an earlier build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/pairs.sh
runs=${1:-9}

cmake --preset native -DQUORBEL_BENCH=ON >/dev/null
cmake --build build/native -j8 --target quorbel dat_profile_make >/dev/null
quorbel=$PWD/build/native/quorbel
[ -z "${QUORBEL:-}" ] || quorbel=$(realpath "$QUORBEL")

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

# Runs a command (a shell text) once and prints its wall time in nanoseconds.
run_once() {
    local t
    t=$(now)
    bash -c "$1" >/dev/null 2>&1 || { echo "bench: this failed: $1" >&2; exit 1; }
    echo $(($(now) - t))
}

# Times A and B in pairs (bench/pairs.sh), after one warm-up of each; prints
# "median-A median-B median-ratio" (nanoseconds, nanoseconds, A/B).
pair() { bench_pairs "$runs" 1 run_once "$1" "$2"; }

report() {   # label A, label B, "A B ratio"
    read -r a b r <<<"$3"
    awk -v la="$1" -v lb="$2" -v a="$a" -v b="$b" -v r="$r" 'BEGIN {
        printf "  %-58s %8.1f ms\n  %-58s %8.1f ms\n  ratio %.2f\n", la, a / 1e6, lb, b / 1e6, r
    }'
}

cat_cmd="cat '$work/p.dat' >/dev/null"
list_cmd="'$quorbel' --profile '$work/p.dat' contacts"
import_cmd="cp '$work/p.dat' '$work/q.dat' && '$quorbel' --profile '$work/q.dat' import '$work/10k.clb'"
copy_cmd="cp '$work/p.dat' '$work/q.dat'"
db_cmd="'$quorbel' --profile '$work/p.db' contacts"
size=$(stat -c %s "$work/p.dat")
awk -v size="$size" -v runs="$runs" 'BEGIN {
    printf "profile: %.1f MB, 10,000 contacts, 100,000 events; medians of %d paired runs\n", size / 1048576, runs
}'
echo "1. the listing"
r=$(pair "$list_cmd" "$cat_cmd")
report "quorbel contacts" "cat FILE (reading it once)" "$r"
echo "2. an import of 10,000 lines into a copy"
r=$(pair "$import_cmd" "$copy_cmd")
report "cp FILE COPY, then quorbel --profile COPY import" "cp FILE COPY" "$r"
echo "for scale: the same listing on an SQLite profile of the same contacts"
r=$(pair "$db_cmd" "$cat_cmd")
report "quorbel contacts (SQLite)" "cat FILE (reading it once)" "$r"
