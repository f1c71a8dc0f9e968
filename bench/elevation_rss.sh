#!/bin/sh
# Peak resident memory of building a model from product files of 1 M and
# 10 M posts, and from a 478 kB file whose payload is 213 kB of gzip'd zeros
# (24.4 M posts at one pixel), each in a process of its own.
# usage: bench/elevation_rss.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
bench="$build/bench/elevation_bench"
[ -x "$bench" ] || { echo "no $bench: build the elevation_bench target" >&2; exit 1; }
export VUZIZA_BENCH_DIR="${VUZIZA_BENCH_DIR:-${TMPDIR:-/tmp}/vuziza-elevation-bench}"
# Write the product files first (their making is not measured).
"$bench" --benchmark_filter='BM_BuildModelFromFile' >/dev/null 2>&1
ls -l "$VUZIZA_BENCH_DIR"
peak() {
  /usr/bin/time -v "$bench" --benchmark_filter="$1" 2>&1 >/dev/null |
    sed -n 's/.*Maximum resident set size (kbytes): //p'
}
echo "process without a build: $(peak 'no-such-benchmark') kB"
for case in "0:1 M posts" "1:10 M posts" "2:24.4 M zero posts (refused)"; do
  echo "${case#*:}: $(peak "BM_BuildModelFromFile/${case%%:*}/") kB peak"
done
