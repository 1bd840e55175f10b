#!/usr/bin/env bash
# Takes the README's pictures in the real messenger, Miranda IM under Wine,
# run as the messenger test runs it (tests/messenger/lib.sh):
#
#   docs/options-page.png      Options, Plugins, Quorbel: the plug-in's page in
#                              the messenger's own Options dialog, with a stored
#                              CLB path and some switches on
#   docs/options-page-de.png   the same through examples/langpack_german.txt
#   docs/contact-list.png      the contact list after the start-up import of
#                              examples/contacts-1251.clb under a windows-1251
#                              locale, its groups opened
#   docs/contact-list-1252.png the same under windows-1252, with the files'
#                              code page (FileCodePage) named as 1251
#
#   bash scripts/messenger-pictures.sh [MESSENGER_DIR]
#
# MESSENGER_DIR defaults to $QUORBEL_MESSENGER_DIR, else ../shared/messenger.
# Builds K_Quorbel.dll and the test's hand (preset win32) first. Wine's own
# fonts (Debian's fonts-wine) go into the prefix, so that the page shows in
# Windows' bitmap "MS Sans Serif", which it is laid out for. Run by hand when
# the page, its translation or the import changes, not in CI. As root it
# installs what is missing (ImageMagick, Wine's fonts, and what
# scripts/setup.sh installs for the Windows build and the messenger test);
# otherwise it prints the command to run first.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

messenger_dir=${1:-${QUORBEL_MESSENGER_DIR:-$root/../shared/messenger}}
if [ ! -f "$messenger_dir/miranda32.exe" ]; then
    echo "messenger-pictures.sh: no miranda32.exe in $messenger_dir" >&2
    exit 2
fi
messenger_dir=$(cd "$messenger_dir" && pwd)

QUORBEL_MESSENGER_DIR=$messenger_dir bash scripts/setup.sh windows || exit 1
missing=()
command -v import >/dev/null 2>&1 || missing+=(imagemagick)
[ -f /usr/share/wine/fonts/sserife.fon ] || missing+=(fonts-wine)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "messenger-pictures.sh: missing ${missing[*]}; as root run: apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null || exit 1
fi
cmake --preset win32 >/dev/null &&
    cmake --build --preset win32 --target K_Quorbel messenger_hand -j "${QUORBEL_JOBS:-2}" || exit 1

build=$root/build/win32
. "$root/tests/messenger/lib.sh"
messenger_begin --locale C.UTF-8 "$build/messenger-pictures" "$messenger_dir" "$build/messenger_hand.exe" \
    "$build/K_Quorbel.dll" || exit 1
cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"

failed=0
problem() {
    echo "messenger-pictures.sh: $*" >&2
    failed=1
}

# shoot TITLE OUT: the visible window of that title (a regular expression),
# once Wine has drawn it, into the PNG file OUT.
shoot() {
    local id i
    messenger_wait_window "$1" 30 || { problem "no window '$1' for $2"; return 1; }
    id=$(xdotool search --onlyvisible --name "$1" | head -1)
    # Until it is drawn, a window is one plain colour.
    for i in $(seq 1 50); do
        sleep 0.3
        import -window "$id" "$2.tmp.png" 2>/dev/null &&
            [ "$(convert "$2.tmp.png" -format '%[fx:standard_deviation > 0.05 ? 1 : 0]' info:)" = 1 ] && break
    done
    sleep 1
    import -window "$id" "$2.tmp.png" && mv "$2.tmp.png" "$2" && echo "wrote $2 ($(identify -format '%wx%h' "$2"))"
}

# options_picture OUT GROUP: a start that opens the Options dialog on the
# plug-in's page (filed under GROUP, the translation of "Plugins"), shoots
# it, and exits.
options_picture() {
    messenger_ini "page$RANDOM" <<EOF
[Options]
LastPage=sQuorbel
LastGroup=s$2
EOF
    messenger_start
    messenger_wait_events 1 40 && messenger_wait_window '^Miranda IM$' 30 && sleep 1 &&
        messenger_tray_menu o && shoot '^Miranda IM Options$' "$1"
    xdotool key Escape
    messenger_exit || problem "the messenger did not exit cleanly after $1"
}

# The page as the old pictures showed it: a CLB path and three switches on.
messenger_profile pictures
messenger_account_ini
messenger_ini page <<'EOF'
[K_Quorbel]
ClbPath=sC:\Backup\contacts.clb
StartupImport=b1
ImportMenu=b1
IncHiddenContacts=b1
EOF
options_picture "$root/docs/options-page.png" Plugins

cp "$root/examples/langpack_german.txt" "$MESSENGER_HOME/langpack_german.txt"
options_picture "$root/docs/options-page-de.png" Erweiterungen
rm -f "$MESSENGER_HOME/langpack_german.txt"

# contact_list_picture OUT PROFILE [SETTING...]: the contact list after the
# example import, in the new profile PROFILE, under the locale of LANG, with
# the plug-in's SETTINGs (ini lines), every group opened.
contact_list_picture() {
    local out=$1 profile=$2
    shift 2
    messenger_profile "$profile"
    messenger_account_ini "$profile"
    {
        messenger_list_placed
        printf '%s\n' "[K_Quorbel]" "StartupImport=b1" \
            "ClbPath=s$(messenger_windows_path "$root/examples/contacts-1251.clb")" "$@"
    } | messenger_ini "import$profile"
    messenger_start
    if messenger_wait_events 3 40 && messenger_wait_window '^Miranda IM$' 30; then
        sleep 1
        messenger_open_groups
        shoot '^Miranda IM$' "$out"
    else
        problem "the example import did not show its boxes for $out"
    fi
    messenger_events | iconv -f cp1251 -t utf-8
    messenger_exit || problem "the messenger did not exit cleanly after $out"
}

# Under windows-1251, the names as bytes; under windows-1252, the files'
# code page named.
export LANG=ru_RU.UTF-8
contact_list_picture "$root/docs/contact-list.png" kontakty
export LANG=C.UTF-8
contact_list_picture "$root/docs/contact-list-1252.png" western FileCodePage=d1251
messenger_cleanup
exit $failed
