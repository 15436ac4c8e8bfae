#!/usr/bin/env bash
# The editor and the controls name every index of the parameter index space
# (ParamIndex.h) instead of writing its number: the check's own table of cases
# first, then the tree. Fast, no build. Exits non-zero on a finding.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/check-index-literals.py --self-test
python3 tools/check-index-literals.py .
