#!/usr/bin/env bash
# Builds the release tree and runs the benchmarks:   ./bench.sh [NAME]
# Each benchmark prints one line "NAME ours peer ratio"; the peers are installed here only.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
scripts/setup.sh build run bench
scripts/build.sh release
found=0
for b in build/bench/bench-*; do
  [ -x "$b" ] || continue
  name=${b##*/bench-}
  [ -z "${1:-}" ] || [ "$1" = "$name" ] || continue
  found=1
  "$b"
done
[ "$found" = 1 ] || { echo "bench.sh: no benchmark${1:+ named $1}" >&2; exit 1; }
