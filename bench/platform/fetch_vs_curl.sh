#!/usr/bin/env bash
# Bodies from a loopback server, fetched through FetchWebPage (our WinINet layer over libcurl),
# through `lumaclip-cli fetch -o /dev/null` and through `curl -s -o /dev/null` in the same run.
# For each body size it prints the median times and their ratios to curl (goal for 64 MiB: 1.25
# or less; the 1 MiB page and the 100 KiB share page must not get slower), and for 64 MiB our
# peak resident memory (goal: at most 1.1 x the body + 40 MiB).
# FetchWebPage keeps the whole body in memory and curl keeps none, so more lines split our time:
# the same reads through the layer with the body thrown away, building a 64 MiB body in fresh
# memory without any request (the kernel's cost of handing out that memory), and the sum of
# curl's time and that one, which FetchWebPage can only beat by overlapping the two. A plain
# libcurl program that keeps the body in a realloc'd buffer (libcurl_kept_body) shows what keeping
# a body costs outside our code.
#   bench/platform/fetch_vs_curl.sh [BUILD_DIR] [RUNS]     (default build/default, 10; built)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
runs=${2:-10}
driver=$build/bin/fetch_bench_driver
cli=$build/bin/lumaclip-cli
kept=$build/bin/libcurl_kept_body
for program in "$driver" "$cli" "$kept"; do
  [[ -x "$program" ]] ||
    { echo "no $program: build fetch_bench_driver, libcurl_kept_body and lumaclip-cli first" >&2; exit 1; }
done
python=/usr/bin/python3
[[ -x $python ]] || python=python3

large=$((64 * 1024 * 1024))
sizes=("$large" $((1024 * 1024)) $((100 * 1024)))
source "$root/tests/server/start_test_server.sh"
make_work_folder

{
  printf '{'
  for size in "${sizes[@]}"; do printf '"/body%s": {"body_size": %s}, ' "$size" "$size"; done
  printf '"/": {"body": ""}}\n'
} >"$work/routes.json"
start_test_server "$work" "$work/routes.json" 1800
port=$test_server_port

for size in "${sizes[@]}"; do
  url="http://127.0.0.1:$port/body$size"
  report=$("$driver" "$url")
  fetched=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' <<<"$report")
  [[ "$fetched" == "$size" ]] || { echo "fetched $fetched bytes, expected $size" >&2; exit 1; }
  [[ "$size" == "$large" ]] && peak_kib=$(sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p' <<<"$report")
  written=$("$cli" fetch -o "$work/cli-body" "$url" && stat -c %s "$work/cli-body")
  [[ "$written" == "$size" ]] || { echo "lumaclip-cli wrote $written bytes, expected $size" >&2; exit 1; }
  rm -f "$work/cli-body"
  extra=()
  [[ "$size" == "$large" ]] && extra=(-n discard "$driver --discard $url" -n fill "$driver --fill $size"
    -n kept "$kept $url")
  hyperfine --style none --warmup 2 --runs "$runs" --export-json "$work/times$size.json" \
    -n fetch "$driver $url" -n cli "$cli fetch -o /dev/null $url" \
    -n curl "curl -s -o /dev/null $url" "${extra[@]}" >/dev/null
done

"$python" - "$work" "$peak_kib" "$large" "${sizes[@]}" <<'PY'
import json, sys
work, peak_kib, large = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def label(size):
    return f"{size // (1024 * 1024)} MiB" if size % (1024 * 1024) == 0 else f"{size // 1024} KiB"
for size in map(int, sys.argv[4:]):
    results = {r["command"]: r for r in json.load(open(f"{work}/times{size}.json"))["results"]}
    fetch, cli, curl = (results[name]["median"] for name in ("fetch", "cli", "curl"))
    print(f"{label(size)} body over loopback, median of {len(results['fetch']['times'])} runs")
    print(f"  curl -o /dev/null              {curl * 1000:8.1f} ms")
    for name, median in (("FetchWebPage", fetch), ("lumaclip-cli fetch -o /dev/null", cli)):
        ratio = median / curl
        goal = f"   (goal <= 1.25: {'met' if ratio <= 1.25 else 'NOT met'})" if size == large else ""
        print(f"  {name:31s}{median * 1000:8.1f} ms   ratio {ratio:5.2f}{goal}")
    if size != large:
        continue
    peak_mib = peak_kib / 1024
    limit = 1.1 * size / (1024 * 1024) + 40
    print(f"  FetchWebPage peak RSS          {peak_mib:8.1f} MiB (goal <= {limit:.1f} MiB: "
          f"{'met' if peak_mib <= limit else 'NOT met'})")
    print("  where FetchWebPage's time goes")
    print(f"    the same reads, body not kept  {results['discard']['median'] * 1000:8.1f} ms")
    fill = results['fill']['median']
    print(f"    a {label(size)} body in fresh memory {fill * 1000:8.1f} ms (no request)")
    # Keeping the body cannot cost less than the transfer plus fresh memory for the body, unless
    # the two overlap on an otherwise idle core.
    print(f"    curl + the body in fresh memory{(curl + fill) * 1000:8.1f} ms   FetchWebPage is "
          f"{fetch / (curl + fill):4.2f} x that")
    kept = results['kept']['median']
    print(f"  libcurl keeping the body (realloc){kept * 1000:8.1f} ms   ratio {kept / curl:5.2f}"
          f"   (FetchWebPage is {fetch / kept:4.2f} x that)")
PY
