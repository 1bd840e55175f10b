#!/bin/bash
# Runs a Windows program of the win32 build under Wine: the emulator CTest uses
# (CMAKE_CROSSCOMPILING_EMULATOR). Usage: wine-run.sh PROGRAM.exe [ARGS...]
#
# - The Wine prefix is the build tree's own, and nothing of the user's (no
#   ~/.wine, no menu entries in ~/.local or ~/.config) is touched: <build tree>/wineprefix, where the
#   build tree is the nearest folder holding CMakeCache.txt above the program
#   (else above the working folder). QUORBEL_WINEPREFIX overrides it; an
#   outside WINEPREFIX is ignored, so that nobody's own prefix is touched.
# - On first use the prefix is created quietly (wineboot -i, without the Mono
#   and Gecko installers) and given the virtual desktop that makes a closing
#   window cost milliseconds instead of about 2 s under Xvfb:
#   HKCU\Software\Wine\Explorer  Desktop = Default,
#   HKCU\Software\Wine\Explorer\Desktops  Default = 1024x768.
# - Those set-up commands run outside the program's display, so the wineserver
#   they leave is stopped (wineserver -k) before the program runs. A wineserver
#   left running from another display (an earlier xvfb-run) is stopped too,
#   and after the program the wineserver is stopped unless another run of the
#   same prefix is still going.
# - With no DISPLAY the script re-runs itself under xvfb-run -a when it can.
# - The program's exit status is passed through.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
    exit 2
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${QUORBEL_WINE_NO_XVFB:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    export QUORBEL_WINE_NO_XVFB=1     # no second wrap
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$here/wine-run.sh" "$@"
fi

find_build_tree() {
    local d=$1
    while [ -n "$d" ] && [ "$d" != "/" ]; do
        if [ -f "$d/CMakeCache.txt" ]; then
            printf '%s\n' "$d"
            return 0
        fi
        d=$(dirname "$d")
    done
    return 1
}

if [ -n "${QUORBEL_WINEPREFIX:-}" ]; then
    prefix=$QUORBEL_WINEPREFIX
else
    program_dir=$(cd "$(dirname "$1")" 2>/dev/null && pwd || pwd)
    tree=$(find_build_tree "$program_dir" || find_build_tree "$(pwd)" || pwd)
    prefix=$tree/wineprefix
fi
case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEARCH=win32
# No Mono or Gecko installer windows, ever; and no menu builder, which would
# write menus and file types into the user's ~/.local and ~/.config.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

mkdir -p "$(dirname "$prefix")"
lock=$prefix.lock
exec 9>"$lock"
# Set-up and the stopping of a stale wineserver happen under an exclusive lock;
# programs then run under a shared one, so that set-up never pulls a
# wineserver from under a running program of the same prefix.
flock -x 9

ready=$prefix/.quorbel-ready
if [ ! -f "$ready" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f \
        </dev/null >/dev/null 2>&1 || { echo "wine-run.sh: wine reg add failed" >&2; exit 125; }
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f \
        </dev/null >/dev/null 2>&1 || { echo "wine-run.sh: wine reg add failed" >&2; exit 125; }
    # Stopping the wineserver also writes the registry out to user.reg.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    if ! grep -q '^"Desktop"="Default"' "$prefix/user.reg" 2>/dev/null ||
       ! grep -q '^"Default"="1024x768"' "$prefix/user.reg" 2>/dev/null; then
        echo "wine-run.sh: the virtual desktop did not reach $prefix/user.reg" >&2
        exit 125
    fi
    : >"$ready"
    : >"$prefix/.quorbel-display"     # the set-up server belonged to no display
fi

# A wineserver (and the desktop process it keeps) belongs to the display it was
# started on; when that is not ours, stop it.
display_file=$prefix/.quorbel-display
if [ "$(cat "$display_file" 2>/dev/null)" != "${DISPLAY:-}" ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    printf '%s' "${DISPLAY:-}" >"$display_file"
fi

flock -s 9
wine "$@" 9>&-
status=$?

# Nothing of Wine outlives the run (and the X server it ran on), unless another
# run of this prefix is still going.
if flock -xn 9; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
fi
exit $status
