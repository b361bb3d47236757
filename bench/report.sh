#!/usr/bin/env bash
# Runs the benchmarks that compare Lumaclip with the tools people use instead, and writes
# docs/benchmarks.md (the machine, the command, a table of medians and ratios, each script's own
# output) with its chart, docs/benchmarks.svg, drawn by gnuplot. Takes a few minutes; run it on a
# quiet machine.
#   bench/report.sh [BUILD_DIR]      (default build/default; built here if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
cd "$root"
scripts/install-deps.sh
if [[ ! -f "$build/CMakeCache.txt" ]]; then cmake --preset default -B "$build" >/dev/null; fi
cmake --build "$build" -j "$(nproc)" --target lumaclip lumaclip-cli lumaclip_wininet \
  fetch_bench_driver libcurl_kept_body >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # run NAME SCRIPT [ARGUMENTS...]: the script's output, kept for the report
  local name=$1
  shift
  echo "-- $name" >&2
  "$@" >"$work/$name.txt"
  cat "$work/$name.txt" >&2
}
run one-link bench/cli/bench.sh "$build"
run pairs bench/cli/startup.sh "$build"
run batch bench/cli/batch.sh "$build"
run fetch bench/platform/fetch_vs_curl.sh "$build"
run startup bench/platform/startup.sh "$build"
run memory bench/cli/memory.sh "$build"

{
  echo "processor=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
  echo "cores=$(nproc)"
  echo "memory=$(free -g | awk '/^Mem:/ {print $2}') GiB"
  echo "system=$(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r)"
  echo "compiler=$(c++ --version | head -n 1)"
  echo "curl=$(curl --version | head -n 1 | cut -d' ' -f1-2)"
  echo "commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "date=$(date -u +%Y-%m-%d)"
} >"$work/machine.txt"

/usr/bin/python3 bench/report_page.py "$work" docs/benchmarks.md "$work/chart.dat"
gnuplot -e "data='$work/chart.dat'; output='docs/benchmarks.svg'" bench/report_chart.gp
echo "wrote docs/benchmarks.md and docs/benchmarks.svg" >&2
