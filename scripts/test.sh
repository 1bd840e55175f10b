#!/usr/bin/env bash
# Runs every test: the native suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (preset native-sanitize), then the Windows build
# (preset win32: K_Quorbel.dll and quorbel_tests.exe) and the same suite under
# Wine, inside one xvfb-run. Installs what is missing first (scripts/setup.sh:
# with apt-get as root, otherwise it prints the command to run).
#
# Exits 0 when everything built and passed, nonzero otherwise; a failing step
# does not stop the ones that do not depend on it, and a summary ends the run.
# Reads no standard input. QUORBEL_JOBS sets the build and test parallelism
# (default: the number of processors). QUORBEL_MESSENGER_DIR, a Miranda IM
# folder, adds the test of the DLL in the real messenger.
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

# Native, with the sanitizers: any report is an error.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if run "native configure" cmake --preset native-sanitize &&
   run "native build" cmake --build --preset native-sanitize -j "$jobs"; then
    run "native tests (ASan, UBSan)" ctest --preset native-sanitize -j "$jobs"
else
    skip "native tests (ASan, UBSan)"
fi

# Windows, under Wine: one X server for the whole suite. With a messenger
# folder in QUORBEL_MESSENGER_DIR the DLL is also run in the real messenger
# (ctest label messenger); without one that test says it is skipped.
messenger=()
[ -n "${QUORBEL_MESSENGER_DIR:-}" ] && messenger=(-DQUORBEL_MESSENGER_DIR="$QUORBEL_MESSENGER_DIR")
if run "win32 configure" cmake --preset win32 "${messenger[@]}" &&
   run "win32 build" cmake --build --preset win32 -j "$jobs"; then
    run "win32 tests under Wine" xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset win32
else
    skip "win32 tests under Wine"
fi

step "summary ($SECONDS s)"
printf '%s\n' "${results[@]}"
exit $failed
