#!/usr/bin/env bash
# lumaclip-cli's own cost around one link, against the plainest peer of each kind, the two run in
# turn pair by pair (bench/cli/paired_runs.py):
#   1. one ~100 KB share page over loopback: `lumaclip-cli URL` against `curl -s -o /dev/null URL`
#      (the same libcurl does the network work in both; goal: median ratio <= 1.0);
#   2. the same page saved to a file: `lumaclip-cli --page FILE` against `cat FILE`.
#   bench/cli/startup.sh [BUILD_DIR] [PAIRS]     (default build/default, 41; lumaclip-cli built)
# Run it under the shared build lock so that nobody's build skews the pairs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
pairs=${2:-41}
cli=$build/bin/lumaclip-cli
[[ -x "$cli" ]] || { echo "no $cli: build the lumaclip-cli target first" >&2; exit 1; }
curl=$(command -v curl) || { echo "curl is missing (scripts/install-deps.sh)" >&2; exit 1; }
cat=$(command -v cat)
python=/usr/bin/python3
[[ -x $python ]] || python=python3

source "$root/tests/server/start_test_server.sh"
make_work_folder

"$python" "$root/bench/cli/share_page.py" "$work/routes.json" "$work/page.html"
start_test_server "$work" "$work/routes.json" 900
url="http://127.0.0.1:$test_server_port/share/page"
export LUMACLIP_RESOLVE=""  # keep every name lookup of our layer on this machine

# Both must answer before anything is timed.
expected=https://v.v.test/obj/tos/7301/clip_720p.mp4
[[ "$("$cli" "$url")" == "$expected" ]] || { echo "lumaclip-cli URL did not resolve" >&2; exit 1; }
[[ "$("$cli" --page "$work/page.html")" == "$expected" ]] ||
  { echo "lumaclip-cli --page did not resolve" >&2; exit 1; }

echo "One share page of $(wc -c <"$work/page.html") bytes over loopback, $pairs pairs"
link=$("$python" "$root/bench/cli/paired_runs.py" "$pairs" "lumaclip-cli URL" "curl -s -o /dev/null URL" \
  -- "$cli" "$url" -- "$curl" -s -o /dev/null "$url")
echo "$link" | grep -v '^RATIO'
echo
echo "The same page from a file, $pairs pairs"
page=$("$python" "$root/bench/cli/paired_runs.py" "$pairs" "lumaclip-cli --page FILE" "cat FILE" \
  -- "$cli" --page "$work/page.html" -- "$cat" "$work/page.html")
echo "$page" | grep -v '^RATIO'
echo
read -r ratio low high < <(echo "$link" | awk '/^RATIO/ {print $2, $3, $4}')
verdict=$(awk -v r="$ratio" 'BEGIN {print (r <= 1.0 ? "met" : "NOT met")}')
echo "lumaclip-cli URL / curl alone: $ratio   (goal <= 1.0: $verdict; 95 % interval $low-$high)"
