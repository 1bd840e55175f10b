#!/usr/bin/env bash
# Runs every test: configures and builds every preset of CMakePresets.json
# (native, native-sanitize, win32: each build the README names), the builds
# side by side, then runs the native suite plain and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows build's suite (K_Quorbel.dll and
# quorbel_tests.exe) under Wine inside one xvfb-run. Installs what is missing
# first (scripts/setup.sh: with apt-get as root, otherwise it prints the
# command to run).
#
# Exits 0 when everything built and passed, nonzero otherwise; a failing step
# does not stop the ones that do not depend on it, and a summary ends the run.
# Reads no standard input. QUORBEL_JOBS sets the parallelism (default: the
# number of processors), shared out among the builds that run together; each
# build's output goes to build/logs/PRESET-build.log, shown when it fails.
# QUORBEL_MESSENGER_DIR, a Miranda IM folder, is handed to the win32
# configure: the suite then runs the DLL in the real messenger too (ctest
# label messenger); without it that test says it is skipped.
set -uo pipefail
cd "$(dirname "$0")/.."
exec </dev/null

bash scripts/setup.sh || exit $?

jobs=${QUORBEL_JOBS:-$(nproc)}
results=()
failed=0

step() { printf '\n== %s\n' "$*"; }
# run NAME COMMAND...: runs it, times it, notes the outcome; returns its status.
run() {
    local name=$1 start=$SECONDS status
    shift
    step "$name: $*"
    "$@"
    status=$?
    if [ $status -eq 0 ]; then
        results+=("ok      $name ($((SECONDS - start)) s)")
    else
        results+=("FAILED  $name ($((SECONDS - start)) s, status $status)")
        failed=1
    fi
    return $status
}
skip() {
    results+=("skipped $1 (after an earlier failure)")
    failed=1
}
# skipped_tests PRESET: the tests skipped in PRESET's latest run, each with
# the reason it gave, from CTest's log (as CTest itself prints them at its end).
skipped_tests() {
    local log=build/$1/Testing/Temporary/LastTest.log
    [ -f "$log" ] || return 0
    bash tests/support/skip_reasons.sh "$log" | sed 's/^/          skipped /'
}
# note_skipped PRESET: adds those to the summary.
note_skipped() {
    local line
    while IFS= read -r line; do
        results+=("$line")
    done < <(skipped_tests "$1")
}
# The Windows suite is one CTest test; its progress is GoogleTest's own, one
# line per test suite (and every failure), the whole of it in build/logs/.
# The messenger test shows its failures, its count or why it was skipped.
win32_progress() {
    awk '
        /^[0-9]+: / {
            line = $0; sub(/^[0-9]+: /, "", line); sub(/\r$/, "", line)
            if (line ~ /^\[----------\] [0-9]+ tests? from / && line !~ /total\)$/ ||
                line ~ /^\[  FAILED  \]|: Failure$|^Expected|^  Actual|Which is|^Value of/ ||
                line ~ /^(FAIL|skipped): |^[0-9]+ passed, [0-9]+ failed/)
                print "    " line
            fflush(); next
        }
        /Test +#|tests passed|tests failed|FAILED|Total Test time|Start +[0-9]+:/ { print; fflush() }
    '
}

# Native, with the sanitizers: any report is an error.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Every configure preset, so that a build the README names cannot break unseen.
mapfile -t presets < <(cmake --list-presets 2>/dev/null | sed -n 's/^  "\([^"]*\)".*/\1/p')
if [ ${#presets[@]} -eq 0 ]; then
    echo "test.sh: cmake --list-presets names no preset" >&2
    exit 1
fi
# A warning of our own code fails the build, here and so in CI; GoogleTest's
# and the system's are not ours (cmake/tests.cmake). A by-hand configure of
# the same folder afterwards keeps the setting:
# cmake --preset NAME -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF gives it up.
configured=()
for preset in "${presets[@]}"; do
    extra=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
    if [ "$preset" = win32 ] && [ -n "${QUORBEL_MESSENGER_DIR:-}" ]; then
        extra+=(-DQUORBEL_MESSENGER_DIR="$QUORBEL_MESSENGER_DIR")
    fi
    run "$preset configure" cmake --preset "$preset" "${extra[@]}" && configured+=("$preset")
done

# The builds side by side, each with its share of the jobs and its own log.
mkdir -p build/logs
share=$(( (jobs + ${#configured[@]} - 1) / (${#configured[@]} > 0 ? ${#configured[@]} : 1) ))
step "building ${configured[*]} side by side, $share jobs each (logs in build/logs/)"
declare -A build_pid build_start
for preset in "${configured[@]}"; do
    build_start[$preset]=$SECONDS
    cmake --build --preset "$preset" -j "$share" >"build/logs/$preset-build.log" 2>&1 &
    build_pid[$preset]=$!
done
built=" "
for preset in "${configured[@]}"; do
    if wait "${build_pid[$preset]}"; then
        results+=("ok      $preset build ($((SECONDS - build_start[$preset])) s)")
        built+="$preset "
    else
        results+=("FAILED  $preset build ($((SECONDS - build_start[$preset])) s)")
        failed=1
        step "$preset build failed; the end of build/logs/$preset-build.log:"
        tail -n 60 "build/logs/$preset-build.log"
    fi
done
is_built() { [[ $built == *" $1 "* ]]; }

for preset in native native-sanitize; do
    if is_built "$preset"; then
        run "$preset tests" ctest --preset "$preset" -j "$jobs"
        note_skipped "$preset"
    else
        skip "$preset tests"
    fi
done

# Windows, under Wine: one X server for the whole suite.
win32_tests() {
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset win32 -V 2>&1 | tee build/logs/win32-tests.log |
        win32_progress
}
if is_built win32; then
    run "win32 tests under Wine (all of it in build/logs/win32-tests.log)" win32_tests
    note_skipped win32
else
    skip "win32 tests under Wine"
fi

step "summary ($SECONDS s)"
printf '%s\n' "${results[@]}"
exit $failed
