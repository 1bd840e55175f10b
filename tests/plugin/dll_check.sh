#!/usr/bin/env bash
# Checks the built plug-in as the messenger's loader sees it: a 32-bit PE DLL
# for the Windows GUI subsystem, exporting exactly MirandaPluginInfo, Load and
# Unload, undecorated, importing no mingw runtime DLL and from the system DLLs
# only what Windows XP SP3 has, carrying its dialog template 999, at most
# 100 KB, with no debug sections and no threads runtime.
#
#   dll_check.sh DLL [OBJDUMP] [CC] [VERSION]
#
# CC is the mingw-w64 C compiler whose headers decide what Windows XP has:
# every name imported from kernel32, user32 and comdlg32 must compile with
# _WIN32_WINNT and WINVER at 0x0501. VERSION (a.b.c.d), when given, is what
# the version resource that Windows shows in the file's properties must say.
set -euo pipefail
export LC_ALL=C     # the compiler's messages in plain ASCII quotes
dll=$1
objdump=${2:-i686-w64-mingw32-objdump}
cc=${3:-i686-w64-mingw32-gcc-posix}
version=${4:-}
dump=$("$objdump" -p "$dll")
# Every row is checked; each failure is told, and any makes the exit status 1.
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

max_size=$((100 * 1024))

grep -q 'file format pei-i386' <<<"$dump" || { fail "not a PE32 image for i386"; exit 1; }
grep -qE '^Magic[[:space:]]+010b' <<<"$dump" || { fail "not a PE32 (0x10b) optional header"; exit 1; }
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$dump" || fail "not a Windows GUI module: $(grep '^Subsystem' <<<"$dump")"

size=$(stat -c %s "$dll")
[ "$size" -le "$max_size" ] || fail "$size bytes, more than $max_size"

sections=$("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ {print $2}')
debug=$(grep -E '^\.(z?debug|stab)' <<<"$sections" | tr '\n' ' ' || true)
[ -z "$debug" ] || fail "debug sections: $debug"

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

# "dll function" for every imported function: the lines under each "DLL Name:"
# read "<address> <hint> <name>".
imported=$(awk '/DLL Name:/{d=tolower($3); next} d && /^\t[0-9a-f]+\t/ {print d, $3} /^$/{d=""}' <<<"$dump")

# The threads runtime: thread creation imported, or a TLS callback beyond the
# C runtime's own two (TLS set-up and tear-down).
threads=$(awk '$2 ~ /^(_beginthread|_beginthreadex|_endthread|_endthreadex|CreateThread|CreateRemoteThread|ExitThread)$/ {print $2}' <<<"$imported" | tr '\n' ' ')
[ -z "$threads" ] || fail "thread functions imported: $threads"

# words VA N: N little-endian 32-bit words at virtual address VA, in hex.
words() {
  local start=$(( $1 )) n=$2
  # Whole 16-byte lines, so that the text column never meets a short line.
  "$objdump" -s --start-address=$start --stop-address=$(( start + 16 * ((4 * n + 15) / 16) )) "$dll" |
    awk '/^ [0-9a-f]+ [0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f] /{print $2; print $3; print $4; print $5}' |
    head -n "$n" | sed -E 's/(..)(..)(..)(..)/\4\3\2\1/'
}
base=$(awk '/^ImageBase/{print $2}' <<<"$dump")
tls_rva=$(awk '/^Entry 9 /{print $3}' <<<"$dump")
callbacks=0
if [ -n "$tls_rva" ] && [ $((0x$tls_rva)) -ne 0 ]; then
  # IMAGE_TLS_DIRECTORY32: its fourth word is the address of the callback list.
  list=$(words "0x$base + 0x$tls_rva" 6 | sed -n 4p)
  if [ $((0x$list)) -ne 0 ]; then
    for w in $(words "0x$list" 16); do
      [ $((0x$w)) -eq 0 ] && break
      callbacks=$((callbacks + 1))
    done
  fi
fi
[ "$callbacks" -le 2 ] || fail "$callbacks TLS callbacks: a threads runtime is linked in"

# Windows XP SP3: each name imported from these three must be declared by the
# headers when they are asked for Windows XP.
xp_names=$(awk '$1 ~ /^(kernel32|user32|comdlg32)\.dll$/ {print $2}' <<<"$imported" | sort -u)
[ -n "$xp_names" ] || fail "no import of kernel32, user32 or comdlg32 found"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
{
  printf '#include <windows.h>\n#include <commdlg.h>\n'
  for name in $xp_names; do
    printf 'void *probe_%s = (void *)&%s;\n' "$name" "$name"
  done
} >"$probe/xp.c"
if ! "$cc" -D_WIN32_WINNT=0x0501 -DWINVER=0x0501 -fsyntax-only "$probe/xp.c" 2>"$probe/errors"; then
  missing=$(grep -oE "'[A-Za-z0-9_]+' undeclared" "$probe/errors" | tr -d "'" | awk '{print $1}' | sort -u | tr '\n' ' ' || true)
  fail "imports that Windows XP lacks: ${missing:-see below}
$(head -20 "$probe/errors")"
fi

# The resource directory holds a dialog (type 5) with id 999.
resources=$("${objdump%objdump}windres" -i "$dll" -O rc 2>/dev/null || true)
grep -qE '^999 DIALOGEX' <<<"$resources" || fail "no dialog 999 in the resources"

# The version resource: the numbers and the texts of the file's properties.
if [ -n "$version" ]; then
  numbers=$(tr . , <<<"$version" | sed 's/,/, /g')
  for want in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" "VALUE \"FileVersion\", \"$version\"" \
              "VALUE \"ProductVersion\", \"$version\"" "VALUE \"OriginalFilename\", \"$(basename "$dll")\"" \
              'VALUE "FileDescription", "Quorbel'; do
    grep -qF "$want" <<<"$resources" || fail "the version resource lacks: $want"
  done
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: PE32 i386, Windows GUI, $size bytes, version ${version:-unchecked}, no debug sections, $callbacks TLS callbacks, no thread functions;" \
     "exports: $exports; imports: $imports; $(wc -w <<<"$xp_names") functions of kernel32/user32/comdlg32, all in Windows XP"
