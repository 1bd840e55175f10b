#!/usr/bin/env bash
# The main job: builds the native `quorbel` and runs it on fresh profiles in
# a temporary folder. The windows-1252 example CLB (its bad lines show the
# problem reports) goes into a profile of that code page: a JABBER contact is
# added, the contacts and groups are listed, and the profile is exported as
# CDB and as CLB, showing both files. The windows-1251 example goes into a
# profile of its own code page the same way; then the same file is tried
# with import --dry-run and turned into a CDB list with convert.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f scripts/setup.sh ]; then
    bash scripts/setup.sh native
fi

cmake --preset native >/dev/null
cmake --build build/native -j"$(nproc)" --target quorbel quorbel_docs_files

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile="$work/profile.db"
quorbel() { build/native/quorbel --profile "$profile" "$@"; }

step() { printf '\n== %s\n' "$*"; }
# A file of code page $2 as the terminal shows it, with its line ends shown.
show() { iconv -f "CP$2" -t UTF-8 "$1" | sed -e 's/\r$/  <CR LF>/'; }

step "quorbel codepage   (a new profile's code page: windows-1252)"
quorbel codepage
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
show "$work/contacts.cdb" 1252
step "quorbel export --clb contacts.clb"
quorbel export --clb "$work/contacts.clb"
show "$work/contacts.clb" 1252

profile="$work/cyrillic.db"
step "A second profile, for Cyrillic: quorbel codepage 1251"
quorbel codepage 1251
step "quorbel import examples/contacts-1251.clb"
quorbel import examples/contacts-1251.clb 2>&1 || [ $? -eq 3 ]
step "quorbel add ICQ 99887766 'Пётр' 'Друзья'   (typed in UTF-8, stored in windows-1251)"
quorbel add ICQ 99887766 'Пётр' 'Друзья'
step "quorbel groups"
quorbel groups
step "quorbel contacts --json"
quorbel contacts --json
step "quorbel export --cdb kontakty.cdb   (wholly windows-1251)"
quorbel export --cdb "$work/kontakty.cdb"
show "$work/kontakty.cdb" 1251

step "quorbel import --dry-run examples/contacts-1251.clb   (on a fresh profile: nothing is stored)"
profile="$work/trial.db"
quorbel --codepage 1251 import --dry-run examples/contacts-1251.clb 2>&1 || [ $? -eq 3 ]
# The dry run made no profile, so the listing refuses the path (exit 1) and says so.
quorbel contacts 2>&1 || [ $? -eq 1 ]
[ ! -e "$profile" ]
step "quorbel convert --codepage 1251 examples/contacts-1251.clb converted.cdb   (no profile involved)"
build/native/quorbel convert --codepage 1251 examples/contacts-1251.clb "$work/converted.cdb" 2>&1 || [ $? -eq 3 ]
show "$work/converted.cdb" 1251
