#!/usr/bin/env bash
# The main job: builds the native `quorbel` and runs it on a fresh profile in
# a temporary folder: imports the example CLB (its bad lines show the
# problem reports), adds a JABBER contact, lists the contacts and groups, and
# exports the profile as CDB and as CLB, showing both files.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f scripts/setup.sh ]; then
    bash scripts/setup.sh native
fi

cmake --preset native >/dev/null
cmake --build build/native -j"$(nproc)" --target quorbel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile="$work/profile.db"
quorbel() { build/native/quorbel --profile "$profile" "$@"; }

step() { printf '\n== %s\n' "$*"; }
# A file as it is, with its line ends shown.
show() { sed -e 's/\r$/  <CR LF>/' "$1"; }

step "quorbel import examples/contacts.clb   (problem reports go to standard error)"
# Exit status 3: imported, but the plug-in reported problems with some lines.
quorbel import examples/contacts.clb 2>&1 || [ $? -eq 3 ]
step "quorbel add JABBER lena@jabber.example.org Lena 'Friends\\Jabber'"
quorbel add JABBER lena@jabber.example.org Lena 'Friends\Jabber'
step "quorbel contacts"
quorbel contacts
step "quorbel groups"
quorbel groups
step "quorbel export --cdb contacts.cdb"
quorbel export --cdb "$work/contacts.cdb"
show "$work/contacts.cdb"
step "quorbel export --clb contacts.clb"
quorbel export --clb "$work/contacts.clb"
show "$work/contacts.clb"
