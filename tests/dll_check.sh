#!/usr/bin/env bash
# Checks the built plug-in as the messenger's loader sees it: a 32-bit PE DLL
# exporting exactly MirandaPluginInfo, Load and Unload, undecorated, importing
# no mingw runtime DLL, and carrying its dialog template 999.
set -euo pipefail
dll=$1
objdump=${2:-i686-w64-mingw32-objdump}
dump=$("$objdump" -p "$dll")
fail() { echo "FAIL: $*" >&2; exit 1; }

grep -q 'file format pei-i386' <<<"$dump" || fail "not a PE32 image for i386"
grep -qE '^Magic[[:space:]]+010b' <<<"$dump" || fail "not a PE32 (0x10b) optional header"

# The export name table: "[ordinal] name" lines under "[Ordinal/Name Pointer] Table".
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^[ \t]*\[/{print $NF; next} on{on=0}' <<<"$dump" | sort | tr '\n' ' ')
[ "$exports" = "Load MirandaPluginInfo Unload " ] || fail "exports are '$exports'"

imports=$(awk '/DLL Name:/{print tolower($3)}' <<<"$dump" | sort -u | tr '\n' ' ')
case "$imports" in
  *libgcc*|*libstdc++*|*libwinpthread*|*mingw*) fail "imports a mingw runtime DLL: $imports" ;;
esac
for dll_name in $imports; do
  case "$dll_name" in
    kernel32.dll|user32.dll|comdlg32.dll|msvcrt.dll|advapi32.dll|shell32.dll|gdi32.dll|ntdll.dll) ;;
    api-ms-win-crt-*) ;;
    *) fail "imports $dll_name, which a Windows machine may lack" ;;
  esac
done

# The resource directory holds a dialog (type 5) with id 999.
"${objdump%objdump}windres" -i "$dll" -O rc 2>/dev/null | grep -qE '^999 DIALOGEX' || fail "no dialog 999 in the resources"

echo "ok: PE32 i386; exports: $exports; imports: $imports"
