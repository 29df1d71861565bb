#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over our own sources in the compile database of
# build/ (scripts/build.sh release makes it), TAVOR_JOBS files at a time. Prints each warning once
# and exits non-zero when there is any.
#
#   scripts/tidy.sh                   every source of ours (a long run: several minutes a job)
#   scripts/tidy.sh --changed [REV]   the sources changed since REV (default: the merge base with
#                                     main), and those that include a changed header
#   scripts/tidy.sh FILE...           these sources
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
db=build/compile_commands.json
jobs=${TAVOR_JOBS:-$(nproc)}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
[ -f "$db" ] || { echo "tidy: no $db; run scripts/build.sh release first" >&2; exit 2; }

# Our sources in the database: moc and other generated files live below build*/ and are left out.
all_sources() {
  jq -r '.[].file' "$db" | sed "s|^$root/||" | grep -v '^build' | grep -E '\.(cpp|cc|c)$' | sort -u
}

# Sources changed since a revision, plus the sources that include a changed header by its name.
changed_sources() {
  local base=$1 known changed
  known=$(all_sources)
  changed=$(git diff --name-only --diff-filter=d "$base" -- ; git ls-files --others --exclude-standard)
  {
    grep -E '\.(cpp|cc|c)$' <<<"$changed" || true
    for header in $(grep -E '\.h$' <<<"$changed" || true); do
      # shellcheck disable=SC2086
      grep -lE "#include [<\"]([a-z_]+/)?$(basename "$header")[>\"]" $known 2>/dev/null || true
    done
  } | sort -u | grep -Fxf <(echo "$known") || true
}

case "${1:-}" in
  --changed)
    base=${2:-$(git merge-base HEAD main)}
    files=$(changed_sources "$base")
    ;;
  "") files=$(all_sources) ;;
  *) files=$(printf '%s\n' "$@") ;;
esac
[ -n "$files" ] || { echo "tidy: no sources to check"; exit 0; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
count=$(wc -l <<<"$files")
echo "tidy: $count sources, $jobs at a time"
# clang-tidy's own exit status says nothing about warnings; the warnings are counted from its output.
xargs -P "$jobs" -n 1 "$tidy" -p build --quiet <<<"$files" 2>/dev/null >"$out" || true
warnings=$(grep -E '^[^ ].*: (warning|error): ' "$out" | sed "s|^$root/||" | sort -u || true)
if [ -n "$warnings" ]; then
  echo "$warnings"
  echo "tidy: $(wc -l <<<"$warnings") warnings" >&2
  exit 1
fi
echo "tidy: clean"
