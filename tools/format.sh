#!/usr/bin/env bash
# The tracked C/C++ sources in the style of the root .clang-format.
#   tools/format.sh           rewrites every tracked file that differs (also: make format)
#   tools/format.sh FILE...   rewrites just these
#   tools/format.sh --check   changes nothing: lists the files that differ with their
#                             differences and exits 1 if there are any (the CI step)
# The style is that of Debian's clang-format 14 (deps/lint.txt); another version may
# lay out a few constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
command -v "$CLANG_FORMAT" >/dev/null || {
    echo "format: $CLANG_FORMAT not found (tools/install-deps.sh installs it)" >&2
    exit 2
}

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc')
fi
[ ${#files[@]} -gt 0 ] || exit 0

if [ $check -eq 0 ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$CLANG_FORMAT" -i
    exit 0
fi

# One line per file that differs.
mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" \
    sh -c '"$1" --style=file "$2" | cmp -s - "$2" || echo "$2"' sh "$CLANG_FORMAT" | sort)
if [ ${#differ[@]} -eq 0 ]; then
    echo "format: ${#files[@]} files, all formatted ($("$CLANG_FORMAT" --version | sed 's/.*version //'))"
    exit 0
fi
echo "format: ${#differ[@]} of ${#files[@]} files differ from the root .clang-format:" >&2
printf '  %s\n' "${differ[@]}" >&2
for f in "${differ[@]}"; do
    "$CLANG_FORMAT" --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - || true
done | head -n 200 >&2
echo "format: run tools/format.sh (or make format) and commit the result;" \
    "wrap a table whose alignment carries meaning in // clang-format off / on" >&2
exit 1
