#!/usr/bin/env bash
# Installs what the project's commands need and this machine (Debian 12) lacks.
#
#   bash scripts/setup.sh [native] [windows]      (no argument: both)
#
#   native   cmake, make, g++, GoogleTest (/usr/src/googletest and the
#            libgtest.a / libgmock.a of the native build), libsqlite3-dev, and
#            windres (binutils-mingw-w64-i686) with the mingw-w64 C compiler
#            it preprocesses with (gcc-mingw-w64-i686-posix): the native build
#            compiles the options page's dialog template too
#   windows  the mingw-w64 i686 posix compilers and windres, Wine with its
#            32-bit part (wine32:i386), xvfb-run and the xauth it uses; with
#            QUORBEL_MESSENGER_DIR set (the test in the real messenger) also
#            xdotool and a generated ru_RU.UTF-8 locale (locales, locale-gen)
#
# What is installed is asked of the package manager (dpkg-query), so a user
# who has everything needs no root. Everything present: exits 0 and says
# nothing. Something missing: as root it is installed with apt-get (enabling
# the i386 architecture first when Wine's 32-bit part needs it, and saying
# so), apt's own output kept in $TMPDIR/quorbel-setup-apt.log and shown only
# when it fails; otherwise the
# exact command to run as root is printed and the script exits 1. Without
# dpkg-query (not a Debian system) it checks nothing and says so; the
# configure step then names what it cannot find. It never reads standard input.
set -euo pipefail

want_native=0
want_windows=0
if [ $# -eq 0 ]; then
    want_native=1
    want_windows=1
fi
for arg in "$@"; do
    case $arg in
    native) want_native=1 ;;
    windows) want_windows=1 ;;
    *) echo "setup.sh: unknown part '$arg' (native, windows)" >&2; exit 2 ;;
    esac
done

missing=()
need_i386=0
need_locale=0

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup.sh: no dpkg-query here, so nothing is checked; install what the configure step asks for" >&2
    exit 0
fi

# need PACKAGE...: each PACKAGE not installed is wanted.
need() {
    local package status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
        case $status in
        ?i*) ;;   # the second letter is the state: installed
        *) missing+=("$package") ;;
        esac
    done
}

if [ "$want_native" = 1 ]; then
    need cmake make g++ googletest libgtest-dev libgmock-dev libsqlite3-dev
    need binutils-mingw-w64-i686 gcc-mingw-w64-i686-posix
fi

if [ "$want_windows" = 1 ]; then
    # The toolchain file's compilers; GoogleTest is cross-built from
    # /usr/src/googletest, which the native part's googletest holds.
    need cmake make googletest gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
    need wine wine32:i386 xvfb xauth
    for p in "${missing[@]}"; do
        if [ "$p" = wine32:i386 ] && ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386; then
            need_i386=1
        fi
    done
    # The messenger test presses the tray menu's keys and runs the messenger
    # in windows-1251.
    if [ -n "${QUORBEL_MESSENGER_DIR:-}" ]; then
        need xdotool locales
        locale -a 2>/dev/null | grep -qiE '^ru_RU\.utf-?8$' || need_locale=1
    fi
fi

if [ ${#missing[@]} -eq 0 ] && [ "$need_locale" = 0 ]; then
    exit 0
fi

# Each package once, in the order found.
packages=()
for p in "${missing[@]}"; do
    case " ${packages[*]-} " in *" $p "*) ;; *) packages+=("$p") ;; esac
done

command_text=""
if [ "$need_i386" = 1 ]; then
    command_text="dpkg --add-architecture i386 && "
fi
if [ ${#packages[@]} -gt 0 ]; then
    command_text+="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${packages[*]}"
fi
locale_line='ru_RU.UTF-8 UTF-8'
if [ "$need_locale" = 1 ]; then
    command_text+="${command_text:+ && }(grep -qx '$locale_line' /etc/locale.gen || echo '$locale_line' >>/etc/locale.gen) && locale-gen"
fi

if [ "$(id -u)" != 0 ]; then
    echo "setup.sh: missing: ${packages[*]-}${packages[*]:+ }$([ "$need_locale" = 1 ] && echo "the ru_RU.UTF-8 locale")" >&2
    echo "Run this as root first (e.g. with sudo sh -c '...'), then run the command again:" >&2
    echo "    $command_text" >&2
    exit 1
fi

# apt's own output goes to a log, shown only when it fails.
log=${TMPDIR:-/tmp}/quorbel-setup-apt.log
: >"$log"
# apt_step TEXT COMMAND...: says TEXT, runs the command into the log.
apt_step() {
    local text=$1
    shift
    echo "setup.sh: $text" >&2
    if ! "$@" </dev/null >>"$log" 2>&1; then
        echo "setup.sh: failed: $*; the end of $log:" >&2
        tail -n 30 "$log" >&2
        exit 1
    fi
}
export DEBIAN_FRONTEND=noninteractive
if [ "$need_i386" = 1 ]; then
    apt_step "enabling the i386 architecture, for Wine's 32-bit part (dpkg --add-architecture i386)" \
        dpkg --add-architecture i386
fi
if [ ${#packages[@]} -gt 0 ]; then
    apt_step "updating the package lists (apt-get update; its output in $log)" apt-get update
    apt_step "installing ${packages[*]} (apt-get install; its output in $log)" \
        apt-get install -y --no-install-recommends "${packages[@]}"
    echo "setup.sh: installed" >&2
fi
if [ "$need_locale" = 1 ]; then
    grep -qx "$locale_line" /etc/locale.gen || echo "$locale_line" >>/etc/locale.gen
    apt_step "generating the ru_RU.UTF-8 locale (locale-gen; its output in $log)" locale-gen
fi
