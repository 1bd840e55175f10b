#!/bin/sh
# Prints the tests that CTest's log shows skipped, one line each, "NAME:
# REASON": a GoogleTest test that skipped itself, by its name and the message
# it gave, and a test script that said "skipped: REASON" (and exited 77), by
# its CTest name. With a HEADER, that line comes first when anything was
# skipped. Prints nothing when nothing was; exits 0 unless LOG is unreadable.
#
# Usage: skip_reasons.sh LOG [HEADER]
# Run by CTest after the tests (CTestCustom.cmake), on the log it is still
# writing (LastTest.log.tmp), and by scripts/test.sh on the finished one.
log=$1
header=${2:-}
[ -r "$log" ] || { echo "skip_reasons.sh: cannot read $log" >&2; exit 1; }
awk -v header="$header" '
    { sub(/\r$/, "") }
    /^[0-9]+\/[0-9]+ Testing: / { test = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", test); next }
    /^skipped: / { reason = $0; sub(/^skipped: /, "", reason); found[test ": " reason] = 1; next }
    /: Skipped$/ {
        if ((getline line) > 0) { sub(/\r$/, "", line); pending = line } else pending = ""
        skipping = 1; next
    }
    skipping && /^\[  SKIPPED \] [^ ]+ \(/ {
        found[$4 ": " (pending == "" || pending ~ /^\[  SKIPPED \]/ ? "(no reason given)" : pending)] = 1
        skipping = 0
    }
    END {
        n = 0
        for (line in found) names[++n] = line
        # Sorted by name, by insertion: the lists are short.
        for (i = 2; i <= n; i++) {
            v = names[i]
            for (j = i - 1; j >= 1 && names[j] > v; j--) names[j + 1] = names[j]
            names[j + 1] = v
        }
        if (n > 0 && header != "") print header
        for (i = 1; i <= n; i++) print (header != "" ? "  " : "") names[i]
    }
' "$log"
