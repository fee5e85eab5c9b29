#!/usr/bin/env bash
# Builds the release configuration and times rastello's page renderer next to
# pdftoppm: milliseconds per page and their ratio.
#   bench/render.sh [pages per document] [repetitions]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build" release >/dev/null
exec "$root/build/release/bin/bench_render" "${1:-20}" "${2:-5}"
