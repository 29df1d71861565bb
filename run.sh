#!/usr/bin/env bash
# Builds Tavor GIS and starts it:   ./run.sh [project]
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh" build run
"$root/scripts/build.sh" release
exec "$root/build/bin/tavor" "$@"
