#!/usr/bin/env bash
# Milliseconds per page of multi-page TIFF output: ours (1-bit Group 4 at
# 300 dpi, 24-bit JPEG at 150 dpi, through the library's entry table and
# directly) next to ghostscript's tiffg4 device and pdftoppm's TIFF output on
# the same PDF pages, in the same run. Ours is timed inside its program (from
# binding the library to closing the document); the reference tools as whole
# processes. Build the release configuration first.
#   bench/tiff_bench.sh [build folder] [pages]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
pages=${2:-30}
bench=$build/bin/bench_tiff_pages
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Text pages with a few shapes and a grey fill, written as PostScript and
# turned into a PDF by ghostscript.
{
  echo '%!PS'
  for ((p = 1; p <= pages; p++)); do
    echo '/Helvetica findfont 11 scalefont setfont'
    for ((line = 0; line < 55; line++)); do
      y=$((740 - line * 12))
      echo "72 $y moveto (Page $p line $line: the quick brown fox jumps over the lazy dog 0123456789) show"
    done
    echo '0.2 0.4 0.8 setrgbcolor 400 600 120 80 rectfill 0.9 0.3 0.1 setrgbcolor 300 300 60 0 360 arc fill'
    echo '0 setgray showpage'
  done
} > "$work/pages.ps"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$work/pages.pdf" "$work/pages.ps"

now() { date +%s%N; }
per_page() { awk -v a="$1" -v b="$2" -v n="$pages" 'BEGIN { printf "%.1f", (b - a) / 1e6 / n }'; }

echo "$pages pages"
"$bench" "$work/pages.pdf" "$work/ours-g4.tif" g4 300
t0=$(now); gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r300 -sOutputFile="$work/gs-g4.tif" "$work/pages.pdf"; t1=$(now)
echo "gs       G4   300 dpi: $(per_page "$t0" "$t1") ms/page (whole process)"
t0=$(now); pdftoppm -r 300 -mono -tiff "$work/pages.pdf" "$work/poppler-mono"; t1=$(now)
echo "pdftoppm mono 300 dpi: $(per_page "$t0" "$t1") ms/page (whole process, one file per page)"

"$bench" "$work/pages.pdf" "$work/ours-jpeg.tif" jpeg 150
t0=$(now); pdftoppm -r 150 -tiff -tiffcompression jpeg "$work/pages.pdf" "$work/poppler-jpeg"; t1=$(now)
echo "pdftoppm JPEG 150 dpi: $(per_page "$t0" "$t1") ms/page (whole process, one file per page)"

echo "sizes: ours G4 $(stat -c %s "$work/ours-g4.tif"), gs G4 $(stat -c %s "$work/gs-g4.tif"), ours JPEG $(stat -c %s "$work/ours-jpeg.tif") bytes"
tiffinfo "$work/ours-g4.tif" 2>/dev/null | grep -c 'Compression Scheme: CCITT Group 4' | sed 's/^/ours G4 directories: /'
