#!/usr/bin/env bash
# Builds Tavor GIS and runs every test, first in the release build, then under AddressSanitizer
# and UBSan.   ./test.sh [--fast]   (--fast: the release build only)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
scripts/setup.sh build run test
scripts/format-check.sh
presets=(release debug)
[ "${1:-}" = "--fast" ] && presets=(release)
for preset in "${presets[@]}"; do
  scripts/build.sh "$preset"
  ctest --preset "$preset"
done
