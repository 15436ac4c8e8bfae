#!/usr/bin/env bash
# Installs the Debian packages listed in deps/*.txt that are not installed yet.
# As root it runs apt-get; otherwise it prints the exact command to run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
mapfile -t wanted < <(cat "$here"/deps/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
missing=()
arch=$(dpkg --print-architecture)
installed() {
    # With a foreign architecture enabled a bare name can be ambiguous: also
    # ask for the native one.
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" ||
        dpkg-query -W -f='${Status}' "$1:$arch" 2>/dev/null | grep -q "install ok installed"
}
for p in "${wanted[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
