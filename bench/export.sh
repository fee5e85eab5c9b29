#!/usr/bin/env bash
# Builds the release configuration and times page export (draw + write) as
# PNG, JPEG, 8-bit GIF and 1-bit BMP next to pdftoppm -png and -jpeg.
#   bench/export.sh [pages per document] [repetitions]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build" release >/dev/null
exec "$root/build/release/bin/bench_export" "${1:-10}" "${2:-3}"
