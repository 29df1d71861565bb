#!/usr/bin/env bash
# Configures and builds one preset (release by default). Shared by run.sh, test.sh and bench.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
# One compiler cache serves every checkout below the same parent folder.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
export CCACHE_NOHASHDIR=1
jobs=${TAVOR_JOBS:-$(nproc)}
cd "$root"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
