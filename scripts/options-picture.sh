#!/usr/bin/env bash
# Renders the options page of K_Quorbel.dll as the messenger shows it and
# writes the pictures the README shows:
#
#   docs/options-page.png      in English, with a stored CLB path and some switches on
#   docs/options-page-de.png   the same through examples/langpack_german.txt
#
# The Windows build's quorbel_options_picture.exe loads the DLL, starts it
# against the stand-in host and opens the host's options dialog, whose page
# comes from the DLL's own resource; Wine draws it on an Xvfb screen and
# ImageMagick's import takes the page's rectangle off the screen. Wine's own
# fonts (Debian's fonts-wine) are put into the picture's Wine prefix, so that
# "MS Sans Serif" is the bitmap font the page is laid out for.
#
# Run by hand when the page or its translation changes, not in CI. As root it
# installs what is missing (ImageMagick, xwininfo, Wine's fonts, and what
# scripts/setup.sh installs for the Windows build); otherwise it prints the
# command to run first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${DISPLAY:-}" ]; then
    bash scripts/setup.sh windows
    missing=()
    command -v import >/dev/null 2>&1 || missing+=(imagemagick)
    command -v xwininfo >/dev/null 2>&1 || missing+=(x11-utils)
    [ -f /usr/share/wine/fonts/sserife.fon ] || missing+=(fonts-wine)
    if [ ${#missing[@]} -gt 0 ]; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "options-picture.sh: missing ${missing[*]}; as root run: apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
    cmake --preset win32 >/dev/null
    cmake --build --preset win32 --target quorbel_options_picture -j "${QUORBEL_JOBS:-2}"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

build=$root/build/win32
export QUORBEL_WINEPREFIX=$build/wineprefix-picture
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The prefix, made on first use, with Wine's fonts in its Fonts folder.
"$root/cmake/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
cp -n /usr/share/wine/fonts/* "$QUORBEL_WINEPREFIX/drive_c/windows/Fonts/"

windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# render OUT [ARGS...]: the page, shown with ARGS, into the PNG file OUT.
render() {
    local out=$1 stop=$work/stop
    shift
    rm -f "$stop" "$work/out"
    "$root/cmake/wine-run.sh" "$build/quorbel_options_picture.exe" --until "$(windows_path "$stop")" \
        'ClbPath=C:\Backup\contacts.clb' StartupImport=1 ImportMenu=1 IncHiddenContacts=1 "$@" \
        >"$work/out" 2>"$work/err" &
    local program=$! geometry="" i
    for i in $(seq 1 300); do
        geometry=$(sed -n 's/^page \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\).*/\3x\4 \1 \2/p' "$work/out")
        [ -n "$geometry" ] && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.2
    done
    if [ -z "$geometry" ]; then
        echo "options-picture.sh: the page did not come up" >&2
        cat "$work/err" >&2
        exit 1
    fi
    read -r size left top <<<"$geometry"
    # The Wine desktop's place on the X screen, where the page's coordinates start.
    local desktop
    desktop=$(xwininfo -root -tree | sed -n 's/.*"Default - Wine desktop".* [0-9]*x[0-9]*+\([0-9-]*\)+\([0-9-]*\).*/\1 \2/p' | head -1)
    read -r dx dy <<<"${desktop:-0 0}"
    # Until Wine has drawn it, the page is a plain rectangle.
    for i in $(seq 1 50); do
        sleep 0.2
        import -window root -crop "${size}+$((left + dx))+$((top + dy))" +repage "$work/page.png"
        deviation=$(convert "$work/page.png" -format '%[fx:standard_deviation > 0.05 ? 1 : 0]' info:)
        [ "$deviation" = 1 ] && break
    done
    sleep 0.5
    import -window root -crop "${size}+$((left + dx))+$((top + dy))" +repage "$work/page.png"
    touch "$stop"
    wait "$program"
    cp "$work/page.png" "$out"
    echo "wrote $out ($size)"
}

mkdir -p "$root/docs"
render "$root/docs/options-page.png"
render "$root/docs/options-page-de.png" --langpack "$(windows_path "$root/examples/langpack_german.txt")"
