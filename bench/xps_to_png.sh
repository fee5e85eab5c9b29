#!/usr/bin/env bash
# XPS documents to PNG pages at 150 dpi end to end, as the engine converts
# them (our front end in the process, then librastello.so), next to
# `mutool draw -r 150` (one thread) on the same documents, which the
# benchmark makes itself: one page of curves, one page of glyphs, four pages
# of pictures, a 36-page manual, 150 pages of text, three pages scanned at
# 600 dpi, three A4 pages of photographs scanned at 600 dpi, five pages of
# text scanned at 600 dpi and one 16000 x 16000 picture. Whole processes
# are timed by /usr/bin/time, the tools' runs alternate, and the medians
# are shown: once on 2 cores (taskset -c 0,1, or
# the two cores BENCH_CORES names, e.g. BENCH_CORES=6,7), once on every
# core. Beside the time, the peak temporary space of our conversion: each
# run has its output folder as TMPDIR (where GhostPDL's PDF writer keeps its
# scratch files, as the program's helper has its temporary folder), and
# `bench_xps_to_png space` samples every 5 ms the bytes of the files there
# other than the pages, open or removed (the temporary PDF and the scratch
# files), and keeps the largest sum. Last, the peak memory of the library
# writing one A4 page at 600 dpi to PNG.
# Build the release configuration first.
#   [BENCH_CORES=0,1] bench/xps_to_png.sh [build folder] [runs] [another build]
# Another build is a librastello.so (with our front end) or a folder holding
# another build's bench_xps_to_png and librastello.so (its own front end and
# library, e.g. an older build's bin/); its runs are set beside ours, in the
# same alternation.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
other=${3:-}
cores_of_two=${BENCH_CORES:-0,1}
bench=$build/bin/bench_xps_to_png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bench" make "$work" > "$work/documents"
"$bench" a4 "$work" > /dev/null

# One run of a command: appends "seconds peak-KB temporary-KB" to the file
# named first.
measure() {
  local into=$1; shift
  rm -rf "$work/out"; mkdir -p "$work/out"
  if ! TMPDIR=$work/out "$bench" space "$work/out" "$work/space" \
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1; then
    echo "failed: $*" >&2
    exit 1
  fi
  echo "$(cat "$work/time") $(cat "$work/space")" >> "$into"
}
# measure_other FILE PIN... -- ARGS...: one run of the other build, with its
# own driver and library, or with ours and its library.
measure_other() {
  local into=$1 pin_with=()
  shift
  while [[ $1 != -- ]]; do pin_with+=("$1"); shift; done
  shift
  if [[ -d $other ]]; then
    measure "$into" "${pin_with[@]}" "$other/bench_xps_to_png" "$@"
  else
    measure "$into" "${pin_with[@]}" "$bench" "$@" "$other"
  fi
}
# The median of one column of a file of runs.
median() { awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
# Temporary space is often small: one decimal.
megabytes_tenths() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

for cores in 2 all; do
  pin=()
  if [[ $cores == 2 ]]; then pin=(taskset -c "$cores_of_two"); fi
  echo "== $cores cores, median of $runs runs; ratio = ours / mutool; MB = peak memory; tmp = peak temporary MB"
  header="%-10s %9s %9s %6s %8s %8s %9s"
  [[ -n $other ]] && header+=" %9s %6s %9s"
  # shellcheck disable=SC2059
  printf "$header\n" document "ours s" "mutool s" ratio "ours MB" "mut. MB" "ours tmp" \
    ${other:+"other s" "ratio" "oth. tmp"}
  while read -r document; do
    : > "$work/ours"; : > "$work/mutool"; : > "$work/other"
    for ((run = 0; run < runs; run++)); do
      measure "$work/ours" "${pin[@]}" "$bench" convert "$document" "$work/out" 150
      measure "$work/mutool" "${pin[@]}" mutool draw -q -r 150 -o "$work/out/page%d.png" "$document"
      if [[ -n $other ]]; then measure_other "$work/other" "${pin[@]}" -- convert "$document" "$work/out" 150; fi
    done
    ours=$(median "$work/ours" 1)
    mutool=$(median "$work/mutool" 1)
    line=$(printf "%-10s %9s %9s %6s %8s %8s %9s" "$(basename "$document" .xps)" "$ours" "$mutool" "$(ratio "$ours" "$mutool")" \
      "$(megabytes "$(median "$work/ours" 2)")" "$(megabytes "$(median "$work/mutool" 2)")" \
      "$(megabytes_tenths "$(median "$work/ours" 3)")")
    if [[ -n $other ]]; then
      line+=$(printf " %9s %6s %9s" "$(median "$work/other" 1)" "$(ratio "$(median "$work/other" 1)" "$mutool")" \
        "$(megabytes_tenths "$(median "$work/other" 3)")")
    fi
    echo "$line"
  done < "$work/documents"
done

echo "== one A4 page at 600 dpi to PNG, library stage alone (2 cores)"
: > "$work/a4"; : > "$work/a4-other"
for ((run = 0; run < runs; run++)); do
  measure "$work/a4" taskset -c "$cores_of_two" "$bench" pdf "$work/a4.pdf" "$work/out" 600
  if [[ -n $other ]]; then measure_other "$work/a4-other" taskset -c "$cores_of_two" -- pdf "$work/a4.pdf" "$work/out" 600; fi
done
echo "ours: $(median "$work/a4" 1) s, peak $(megabytes "$(median "$work/a4" 2)") MB (page bitmap 104 MB)"
if [[ -n $other ]]; then
  echo "other: $(median "$work/a4-other" 1) s, peak $(megabytes "$(median "$work/a4-other" 2)") MB"
fi
