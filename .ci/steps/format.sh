#!/usr/bin/env bash
# CI: every tracked C/C++ file is laid out as the root .clang-format says; any
# difference fails the run (tools/format.sh lists the files and how to fix them).
set -euo pipefail
cd "$(dirname "$0")/../.."
t0=$SECONDS
tools/format.sh --check
echo "[format] done in $((SECONDS - t0)) s"
