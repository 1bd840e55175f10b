#!/usr/bin/env bash
# Checks that the Windows tests run in the build tree's own Wine prefix and
# never in the user's: a Windows program of the build run the way CTest runs
# it, with HOME and WINEPREFIX pointing at an empty folder, leaves that
# folder empty and the build tree's prefix in place.
#
#   wine_prefix_check.sh PROGRAM.exe BUILD_TREE
set -uo pipefail
program=$1
tree=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home WINEPREFIX=$home/.wine bash "$here/cmake/wine-run.sh" "$program" --gtest_list_tests >/dev/null
status=$?
failures=0
[ $status -eq 0 ] || { echo "FAIL: $program --gtest_list_tests exited $status under wine-run.sh" >&2; failures=1; }
left=$(cd "$home" && find . -mindepth 1 | head -20)
[ -z "$left" ] || { echo "FAIL: the run wrote into HOME: $left" >&2; failures=1; }
[ -f "$tree/wineprefix/.quorbel-ready" ] || { echo "FAIL: no prefix at $tree/wineprefix" >&2; failures=1; }
[ $failures -eq 0 ] && echo "ok: $(basename "$program") ran in $tree/wineprefix; HOME and WINEPREFIX untouched"
exit $failures
