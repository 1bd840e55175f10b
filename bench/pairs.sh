# Times two commands against each other in pairs: a shell library of the
# bench scripts. Source it:
#
#   . bench/pairs.sh
#   bench_pairs RUNS WARMUPS MEASURE A B
#   bench_median <numbers
#
# MEASURE is a command (a function of the script) that runs a shell text once
# and prints its time, then any other figures of that run (peak memory...),
# on one line; it fails when the run failed.

# bench_median: the median of the numbers on standard input, one a line.
bench_median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_pairs RUNS WARMUPS MEASURE A B: times A and B in turn RUNS times, A
# first in one pair and B first in the next, so that neither always meets
# the machine as the other left it, after WARMUPS runs of each that do not
# count. Prints "median-A median-B median-ratio", then the median of each
# other figure of A's runs; the ratio is taken pair by pair (A/B, 0 where B
# took no time). False, without a line, when a run failed.
bench_pairs() {
    local runs=$1 warmups=$2 measure=$3 a=$4 b=$5 i line_a line_b ta tb rest pairs="" k out
    for ((i = 0; i < warmups; i++)); do
        "$measure" "$a" >/dev/null && "$measure" "$b" >/dev/null || return 1
    done
    for ((i = 0; i < runs; i++)); do
        if ((i % 2 == 0)); then
            line_a=$("$measure" "$a") && line_b=$("$measure" "$b") || return 1
        else
            line_b=$("$measure" "$b") && line_a=$("$measure" "$a") || return 1
        fi
        read -r ta rest <<<"$line_a"
        read -r tb _ <<<"$line_b"
        pairs+="$ta $tb${rest:+ $rest}"$'\n'
    done
    # Each pair's line: A's time, B's time, A's other figures.
    out="$(printf '%s' "$pairs" | cut -d' ' -f1 | bench_median) $(printf '%s' "$pairs" | cut -d' ' -f2 | bench_median)"
    out+=" $(printf '%s' "$pairs" | awk '{ printf "%.9g\n", ($2 > 0 ? $1 / $2 : 0) }' | bench_median)"
    for ((k = 3; k <= $(printf '%s' "$pairs" | awk 'NR == 1 { print NF }'); k++)); do
        out+=" $(printf '%s' "$pairs" | cut -d' ' -f"$k" | bench_median)"
    done
    echo "$out"
}
