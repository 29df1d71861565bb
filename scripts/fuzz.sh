#!/usr/bin/env bash
# Runs one reader's fuzz target: builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UBSan) and fuzzes with the reader's cases as seeds and its dictionary when it has one.
#   scripts/fuzz.sh READER [SECONDS]        (default 600 seconds; READER as in tests/fuzz/fuzz_READER.cpp)
# The growing corpus is kept in build-fuzz/corpus/READER, and each crash, leak or time-out is
# written to build-fuzz/crashes/READER/. Minimise one with
#   build-fuzz/fuzz/fuzz_READER -minimize_crash=1 -runs=100000 -exact_artifact_path=OUT CRASH
# and keep OUT in tests/fuzz/cases/READER/ once the reader is mended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reader=${1:?usage: scripts/fuzz.sh READER [SECONDS]}
seconds=${2:-600}
cd "$root"
[ -f "tests/fuzz/fuzz_$reader.cpp" ] || { echo "fuzz.sh: no target tests/fuzz/fuzz_$reader.cpp" >&2; exit 2; }
"$root/scripts/setup.sh" build fuzz
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
export CCACHE_NOHASHDIR=1
cmake --preset fuzz >/dev/null
ASAN_OPTIONS=detect_leaks=0 cmake --build build-fuzz -j "${TAVOR_JOBS:-2}" --target "fuzz_$reader"

corpus=build-fuzz/corpus/$reader
crashes=build-fuzz/crashes/$reader
mkdir -p "$corpus" "$crashes"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=65536
      -print_final_stats=1 -artifact_prefix="$crashes/")
[ -f "tests/fuzz/dict/$reader.dict" ] && args+=(-dict="tests/fuzz/dict/$reader.dict")
export MEROSYS=$root/build-fuzz/share/tavor
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
exec "build-fuzz/fuzz/fuzz_$reader" "${args[@]}" "$corpus" "tests/fuzz/cases/$reader"
