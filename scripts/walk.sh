#!/usr/bin/env bash
# A long random walk through the program:   scripts/walk.sh SEED[,SEED...] [STEPS] [release|debug]
# Builds the preset (release by default; debug has the sanitizers), then walks STEPS steps (10000
# by default) from each seed. Every step is logged; the log of each seed goes to
# build[-debug]/walk-SEED.log, and a failing seed replays with the same command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=${1:?usage: scripts/walk.sh SEED[,SEED...] [STEPS] [release|debug]}
steps=${2:-10000}
preset=${3:-release}
build=$root/build
[ "$preset" = debug ] && build=$root/build-debug
# Only the walk and what it runs: the whole preset is scripts/build.sh.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")} CCACHE_NOHASHDIR=1
(cd "$root" && cmake --preset "$preset" >/dev/null && cmake --build "$build" --target test_walk -j "${TAVOR_JOBS:-$(nproc)}" >/dev/null)
status=0
for seed in ${seeds//,/ }; do
  log=$build/walk-$seed.log
  echo "walk: seed $seed, $steps steps, $preset build (log: $log)"
  # The sanitizer build's options, as its test preset gives them.
  if ! ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
       UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
       LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0} \
       QT_QPA_PLATFORM=offscreen MEROSYS="$build/share/tavor" \
       TAVOR_WALK_SEEDS=$seed TAVOR_WALK_STEPS=$steps \
       "$build/tests/test_walk" --gtest_brief=1 >"$log" 2>&1; then
    echo "walk: seed $seed FAILED; the last steps:"
    tail -n 40 "$log"
    status=1
  else
    grep -E "^walk $seed: " "$log" || true
  fi
done
exit $status
