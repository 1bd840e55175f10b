#!/usr/bin/env bash
# Prints what the check that no other program has the messenger's profile
# open costs a write, for a profile nobody holds, with at least 300 processes
# running (it starts idle ones until there are, and ends them after): the
# median per call of the check (the kernel's lease first, the processes
# searched only where it cannot answer), against the search of every
# process's open files and mappings alone, which it replaces.
# Usage: bench/in_use_bench.sh [RUNS] [PROCESSES]   (defaults 101 and 300;
# builds build/native first)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-101}
want=${2:-300}

cmake --preset native -DQUORBEL_BENCH=ON >/dev/null
cmake --build build/native -j4 --target dat_profile_make in_use_bench >/dev/null

work=$(mktemp -d)
started=()
finish() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
build/native/dat_profile_make "$work/p.dat" 10000 100000

running() { find /proc -maxdepth 1 -name '[0-9]*' 2>/dev/null | wc -l; }
while (($(running) < want)); do
    sleep 600 &
    started+=($!)
done

read -r check search processes < <(build/native/in_use_bench "$work/p.dat" "$runs")
printf 'in-use check of a profile nobody holds, %d processes running (median of %d):\n' "$processes" "$runs"
ratio=$(awk -v a="$check" -v b="$search" 'BEGIN { printf "%.5f", (b > 0 ? a / b : 0) }')
printf '  the lease first: %s ms   the search of every process: %s ms   ratio %s\n' "$check" "$search" "$ratio"
