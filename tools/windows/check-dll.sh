#!/usr/bin/env bash
# check-dll.sh Morva.dll: the plug-in DLL exports exactly VSTPluginMain and
# main, and needs no DLL beside it: no compiler runtime (libgcc, libstdc++,
# winpthread) and no library DLL (libpng16-16.dll, zlib1.dll, ...), only
# the system's.
set -euo pipefail
dll="$1"
dump="$(i686-w64-mingw32-objdump -p "$dll")"
ok=1

exports="$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')"
if [ "$exports" != "VSTPluginMain main " ]; then
    echo "check-dll: $dll exports '$exports', expected 'VSTPluginMain main'" >&2
    ok=0
fi

imports="$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)"
while read -r name; do
    [ -n "$name" ] || continue
    case "$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')" in
    lib*.dll | zlib*.dll | *gcc*.dll | *stdc++*.dll | *pthread*.dll | *fftw*.dll | *sndfile*.dll | *cairo*.dll | *pixman*.dll)
        echo "check-dll: $dll needs $name beside it" >&2
        ok=0
        ;;
    esac
done <<<"$imports"
echo "check-dll: $dll exports: $exports; imports: $(echo $imports)"
[ "$ok" -eq 1 ]
