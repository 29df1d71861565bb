#!/usr/bin/env bash
# Builds Tavor GIS and starts it:   ./run.sh [project]
# Without a project it opens the United States sample (from the user's own copy of it).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh" build run
"$root/scripts/build.sh" release
if [ $# -eq 0 ]; then
  set -- "$root/build/share/tavor/samples/united-states/unemployment.zpr"
fi
exec "$root/build/bin/tavor" "$@"
