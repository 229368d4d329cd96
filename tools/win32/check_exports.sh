#!/usr/bin/env bash
# check_exports.sh <unit.dll>: the Windows unit exports exactly the 35 FMI 2.0
# Model Exchange functions (the names of fmi/morvellan.map, undecorated) and
# imports from Windows system libraries only.  Prints what it finds; exits
# non-zero on any difference.
set -euo pipefail
dll="${1:?usage: check_exports.sh <unit.dll>}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
objdump="${OBJDUMP:-i686-w64-mingw32-objdump}"
# Windows system libraries a unit may import from (compared in lower case).
allowed="kernel32.dll msvcrt.dll advapi32.dll user32.dll ws2_32.dll shell32.dll ole32.dll bcrypt.dll ntdll.dll"

dump="$("$objdump" -p "$dll")" || { echo "cannot read $dll" >&2; exit 2; }
expected="$(sed -n 's/^ *\(fmi2[A-Za-z]*\);$/\1/p' "$root/fmi/morvellan.map" | sort)"
exported="$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)"
imports="$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | sort -u)"

status=0
count="$(printf '%s\n' "$expected" | grep -c .)"
if [ "$count" -ne 35 ]; then
  echo "fmi/morvellan.map lists $count functions, not 35" >&2
  status=1
fi
missing="$(comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$exported"))"
extra="$(comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$exported") | grep . || true)"
[ -z "$missing" ] || { echo "not exported:"; printf '  %s\n' $missing; status=1; }
[ -z "$extra" ] || { echo "exported beyond the 35 functions:"; printf '  %s\n' $extra; status=1; }
echo "exports: $(printf '%s\n' "$exported" | grep -c . || true)"
echo "imports: $(echo $imports)"
for lib in $imports; do
  lower="$(printf '%s' "$lib" | tr 'A-Z' 'a-z')"
  case " $allowed " in
    *" $lower "*) ;;
    *) echo "imports from a library that is not a Windows system library: $lib"; status=1 ;;
  esac
done
[ "$status" -eq 0 ] && echo "OK: $dll"
exit "$status"
