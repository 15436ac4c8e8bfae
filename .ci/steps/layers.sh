#!/usr/bin/env bash
# The layering of the libraries (tools/layers.txt): no include a library's
# line does not allow, no private header included from outside its library,
# no cycle in the include graph or in CMake's link graph. Reads the sources
# only (no build); the checker's own cases run first.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/test_check_layers.py
python3 tools/check-layers.py
