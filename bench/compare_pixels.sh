#!/usr/bin/env bash
# Compares what two builds write for the benchmark documents (those of
# bench_xps_to_png, GhostPDL's sample tiger and any XPS files named), page by
# page, in every output type: the files of both are decoded by independent
# readers (netpbm's converters; EMF and WMF, which have none, byte for byte)
# and their pixels compared. A build is a folder holding its librastello.so,
# its gxps and its bench_xps_to_png (a build's bin/).
#   bench/compare_pixels.sh <other build's bin> [our build's bin] [file.xps ...]
# Each build's own front end writes its PDFs (gxps, with the program's
# argument vector); PNG also goes end to end through each build's
# bench_xps_to_png, front end in the process. Prints one line per case and
# the totals; the exit status is 1 when any page differs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
other=$(cd "${1:?usage: $0 <other build bin> [our build bin] [file.xps ...]}" && pwd)
ours=$(cd "${2:-$root/build/release/bin}" && pwd)
shift $(($# < 2 ? $# : 2))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
driver=$ours/bench_xps_to_png

"$driver" make "$work" > "$work/documents"
tiger=$("$root/scripts/setup.d/50-ghostpdl" --print-dir)/source/xps/tools/tiger.xps
[[ -f $tiger ]] && echo "$tiger" >> "$work/documents"
for extra in "$@"; do readlink -f "$extra" >> "$work/documents"; done

# name | options of bench_xps_to_png pages (types and TIFF compressions as
# the library numbers them) | extension
cases=(
  "png-24|--type 5|png"
  "bmp-24|--type 1|bmp"
  "bmp-1|--type 1 --bits 1|bmp"
  "bmp-8-grey|--type 1 --bits 8 --grey|bmp"
  "emf-24|--type 2|emf"
  "wmf-24|--type 3|wmf"
  "jpeg-24|--type 4|jpg"
  "gif-8|--type 6 --bits 8|gif"
  "gif-4-grey|--type 6 --bits 4 --grey|gif"
  "tiff-lzw-24|--type 7 --compression 1|tif"
  "tiff-g4-300-pages|--type 7 --dpi 300 --bits 1 --compression 4 --multi-page|tif"
  "tiff-jpeg-24-pages|--type 7 --compression 2 --multi-page|tif"
  "tiff-packbits-8|--type 7 --bits 8 --compression 3|tif"
  "pcx-24|--type 8|pcx"
  "pcx-1|--type 8 --bits 1|pcx"
)

# The decoded pixels of one file on stdout (every page of a TIFF); the bytes
# themselves for the types without an independent reader.
decode() {
  case $1 in
    *.png) pngtopnm "$1" ;;
    *.bmp) bmptopnm "$1" ;;
    *.jpg) jpegtopnm "$1" ;;
    *.gif) giftopnm "$1" ;;
    *.tif) tifftopnm "$1" ;;
    *.pcx) pcxtoppm "$1" ;;
    *) cat "$1" ;;
  esac 2>/dev/null
}

# Pages in one file: a TIFF's directories, otherwise 1.
pages_in() {
  if [[ $1 == *.tif ]]; then tiffinfo "$1" 2>/dev/null | grep -c '^TIFF Directory'; else echo 1; fi
}

# compare_folders CASE A B: compares every file of two output folders;
# appends "pages differing" to the totals.
compare_folders() {
  local name=$1 a=$2 b=$3 pages=0 differing=0 file n
  if [[ "$(cd "$a" && ls)" != "$(cd "$b" && ls)" ]]; then
    echo "$name: the builds wrote different files" >&2
    differing=$((differing + 1))
  fi
  for file in "$a"/*; do
    n=$(pages_in "$file")
    pages=$((pages + n))
    [[ -f $b/${file##*/} ]] || { differing=$((differing + n)); continue; }
    cmp -s "$file" "$b/${file##*/}" && continue
    if ! cmp -s <(decode "$file") <(decode "$b/${file##*/}") || [[ -z "$(decode "$file" | head -c 1)" ]]; then
      echo "$name: ${file##*/} differs" >&2
      differing=$((differing + n))
    fi
  done
  printf "%-40s %6d pages %4d differing\n" "$name" "$pages" "$differing"
  echo "$pages $differing" >> "$work/totals"
}

: > "$work/totals"
while read -r document; do
  label=$(basename "$document" .xps)
  # The two builds run side by side.
  front_end() {
    local bin=${!1}
    mkdir -p "$work/$1/$label"
    "$bin/gxps" -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$work/$1/$label.pdf" "$document" \
      > /dev/null 2>&1 || { echo "$1: the front end failed on $document" >&2; return 1; }
    "$bin/bench_xps_to_png" convert "$document" "$work/$1/$label/in-process" 150 > /dev/null
  }
  front_end ours & first=$!
  front_end other & second=$!
  wait "$first"; wait "$second"
  compare_folders "$label png-24 end to end" "$work/ours/$label/in-process" "$work/other/$label/in-process"
  for entry in "${cases[@]}"; do
    IFS='|' read -r name options _ <<< "$entry"
    write_pages() {
      # shellcheck disable=SC2086
      "$driver" pages "${!1}/librastello.so" "$work/$1/$label.pdf" "$work/$1/$label/$name" $options > /dev/null ||
        { echo "$1: $name failed on $document" >&2; return 1; }
    }
    write_pages ours & first=$!
    write_pages other & second=$!
    wait "$first"; wait "$second"
    compare_folders "$label $name" "$work/ours/$label/$name" "$work/other/$label/$name"
    rm -rf "$work/ours/$label/$name" "$work/other/$label/$name"
  done
  # The front end run apart writes the pixels of the one in the process.
  "$driver" pages "$ours/librastello.so" "$work/ours/$label.pdf" "$work/ours/$label/apart" --type 5 > /dev/null
  compare_folders "$label png-24 front end apart / in process" "$work/ours/$label/apart" "$work/ours/$label/in-process"
  rm -rf "$work/ours/$label" "$work/other/$label"
done < "$work/documents"

read -r pages differing < <(awk '{p += $1; d += $2} END {print p, d}' "$work/totals")
echo "total: $pages pages compared, $differing differing"
[[ $differing -eq 0 ]]
