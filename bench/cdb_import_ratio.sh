#!/usr/bin/env bash
# Prints how long an import of a CDB list of N contacts takes against the
# import of a CLB file of the same contacts (90 nested groups, the same
# groups, UINs and nicknames), each into a fresh profile, timed in pairs
# (A, B, then B, A, ...) and given as the median of the pairs, with both
# medians.
# Usage: bench/cdb_import_ratio.sh [RUNS [N]]   (defaults 5 and 1,000,000;
# builds build/native first; QUORBEL=PROGRAM times that program instead)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/pairs.sh
runs=${1:-5}
n=${2:-1000000}

if [ -n "${QUORBEL:-}" ]; then
    quorbel=$(realpath "$QUORBEL")
else
    cmake --preset native >/dev/null
    cmake --build build/native -j4 --target quorbel >/dev/null
    quorbel=$PWD/build/native/quorbel
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# N contacts over 90 groups: 10 outer groups with 9 inner groups each; in the
# CDB list each line with its group's number as the export writes it.
awk -v n="$n" -v clb="$work/1x.clb" -v cdb="$work/1x.cdb" 'BEGIN {
    for (i = 1; i <= n; i++) {
        printf "Team %d\\Squad %d;%d;Member %d;\r\n", i % 10, int(i / 10) % 9, 100000000 + i, i >clb
        printf "Team %d\\Squad %d;%d;Member %d;%d;0;0;ICQ;\r\n", i % 10, int(i / 10) % 9, 100000000 + i, i,
               2 + (i % 10) * 10 + int(i / 10) % 9 >cdb
    }
}'

# Runs a command (a shell text) once; prints its wall time in seconds.
measure() {
    local t0 t1
    rm -f "$work/profile.db"
    t0=$(date +%s%N)
    bash -c "$1" >/dev/null 2>"$work/err" || { echo "bench: this failed: $1" >&2; cat "$work/err" >&2; exit 1; }
    t1=$(date +%s%N)
    awk -v d=$((t1 - t0)) 'BEGIN { printf "%.4f\n", d / 1e9 }'
}

read -r cdb clb ratio < <(bench_pairs "$runs" 1 measure \
    "'$quorbel' --quiet --profile '$work/profile.db' import '$work/1x.cdb'" \
    "'$quorbel' --quiet --profile '$work/profile.db' import '$work/1x.clb'")
# Both imports made the same contacts.
for format in clb cdb; do
    rm -f "$work/profile.db"
    "$quorbel" --quiet --profile "$work/profile.db" import "$work/1x.$format" >/dev/null
    "$quorbel" --profile "$work/profile.db" contacts >"$work/$format.txt"
done
cmp -s "$work/clb.txt" "$work/cdb.txt" || { echo "bench: the two imports made different contacts" >&2; exit 1; }
printf 'import of %d contacts, CDB list / CLB file: %.2f (%.2f s against %.2f s, medians of %d pairs)\n' \
    "$n" "$ratio" "$cdb" "$clb" "$runs"
