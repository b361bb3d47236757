#!/usr/bin/env bash
# 2,000 share links resolved at --jobs 32 against curl fetching the same pages with
# --parallel --parallel-max 32, from a loopback server that answers each page after 20 ms (a
# nearby server). Prints both times over RUNS runs (median) and their ratio.
#   bench/cli/batch.sh [BUILD_DIR] [RUNS]     (default build/default, 5; lumaclip-cli built)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
runs=${2:-5}
cli=$build/bin/lumaclip-cli
[[ -x "$cli" ]] || { echo "no $cli: build the lumaclip-cli target first" >&2; exit 1; }
python=/usr/bin/python3
[[ -x $python ]] || python=python3

source "$root/tests/server/start_test_server.sh"
make_work_folder

page='<html><body><div class="player"><img class="video-preview" src="/v/clip.jpg"></div></body></html>'
"$python" -c 'import json, sys; json.dump({"*": {"body": sys.argv[1], "delay": 0.02}}, open(sys.argv[2], "w"))' \
  "$page" "$work/routes.json"
start_test_server "$work" "$work/routes.json" 900
export LUMACLIP_RESOLVE=""

links=2000
for ((i = 1; i <= links; i++)); do echo "http://127.0.0.1:$test_server_port/s/$i"; done >"$work/links.txt"
sed 's/.*/url = "&"\noutput = "\/dev\/null"/' "$work/links.txt" >"$work/curl.config"
resolved=$("$cli" --jobs 32 - <"$work/links.txt" | grep -c '/v/clip.mp4$' || true)
[[ "$resolved" == "$links" ]] || { echo "resolved $resolved of $links links" >&2; exit 1; }

hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n "lumaclip-cli --jobs 32" "$cli --jobs 32 - <$work/links.txt" \
  -n "curl --parallel-max 32" "curl -s --parallel --parallel-max 32 -K $work/curl.config" \
  >/dev/null

"$python" - "$work/times.json" "$links" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, curl = results["lumaclip-cli --jobs 32"]["median"], results["curl --parallel-max 32"]["median"]
print(f"{sys.argv[2]} links answered after 20 ms each, 32 at a time, median of "
      f"{len(results['curl --parallel-max 32']['times'])} runs")
print(f"  lumaclip-cli --jobs 32    {ours:7.2f} s  (resolved: pages fetched and addresses derived)")
print(f"  curl --parallel-max 32    {curl:7.2f} s  (pages fetched)")
print(f"  ratio                     {ours / curl:7.2f}")
PY
