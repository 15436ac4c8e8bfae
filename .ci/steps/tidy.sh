#!/usr/bin/env bash
# CI: clang-tidy with the root .clang-tidy over every tracked C/C++ source of the
# clang build's compile database (the plug-in, hosts, tests, benchmarks and fuzz
# targets; not the generated artwork source, not the system's headers), in
# parallel. Any finding fails the run. Sources only the Windows build compiles
# are not in the database.
#   MORVA_TIDY_FILES="regex"  checks only the sources whose path matches
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
BUILD=build-tidy
JOBS=${JOBS:-$(nproc)}
t0=$SECONDS

mkdir -p "$BUILD"
# Configuring is enough: no source of the project includes a generated header.
cmake -S . -B "$BUILD" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DMORVA_BUILD_FUZZ=ON >"$BUILD/configure.log" 2>&1 ||
    { cat "$BUILD/configure.log" >&2; echo "[tidy] configure failed" >&2; exit 1; }

# The database of the tracked sources only, in a folder of its own.
mkdir -p "$BUILD/db"
git ls-files -- '*.c' '*.cc' '*.cpp' >"$BUILD/db/tracked.txt"
python3 - "$root" "$BUILD" "${MORVA_TIDY_FILES:-}" <<'PY'
import json, os, re, sys
root, build, only = sys.argv[1], sys.argv[2], sys.argv[3]
tracked = set(open(os.path.join(build, "db", "tracked.txt")).read().split())
entries = json.load(open(os.path.join(build, "compile_commands.json")))
keep = [e for e in entries
        if os.path.relpath(os.path.join(e["directory"], e["file"]), root) in tracked
        and (not only or re.search(only, e["file"]))]
json.dump(keep, open(os.path.join(build, "db", "compile_commands.json"), "w"), indent=1)
print(f"[tidy] {len(keep)} of {len(entries)} sources in the database")
PY

# Findings in the project's own headers count too (every top-level folder that is
# tracked); the system's and the build folders' headers do not.
folders=$(git ls-files | grep / | cut -d/ -f1 | sort -u | grep -v '^\.' | paste -sd'|')
log="$BUILD/tidy.log"
status=0
run-clang-tidy -p "$BUILD/db" -j "$JOBS" -quiet -header-filter="^$root/($folders)/" \
    >"$log.raw" 2>"$BUILD/tidy.stderr" || status=$?
sed 's/\x1b\[[0-9;]*m//g' "$log.raw" >"$log"
findings=$(grep -cE '^/.*: (warning|error): ' "$log" || true)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    grep -vE '^clang-tidy(-[0-9]+)? ' "$log" | head -n 400 >&2
    echo "[tidy] $findings findings (full log in $log):" >&2
    grep -oE '^/[^:]+:[0-9]+:[0-9]+: (warning|error): .*' "$log" | sed "s|^$root/||" |
        sort -u | head -n 100 >&2
    echo "[tidy] FAILED: fix each finding, or where it is not a fault suppress it where it" \
        "stands with // NOLINT(check): reason" >&2
    exit 1
fi
echo "[tidy] no findings ($((SECONDS - t0)) s)"
