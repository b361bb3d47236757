#!/usr/bin/env bash
# lumaclip-cli's peak memory on big answers from a loopback server, measured with /usr/bin/time:
# resolving a 128 MiB page (the page is held once, where the derivation reads it; goal: at most
# 1.1 x the body + 40 MiB) and `fetch -o FILE` of a 1 GiB body (streamed to the file; goal: at
# most 64 MiB).
#   bench/cli/memory.sh [BUILD_DIR]     (default build/default, built)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
cli=$build/bin/lumaclip-cli
[[ -x "$cli" ]] || { echo "no $cli: build lumaclip-cli first" >&2; exit 1; }

page=$((128 * 1024 * 1024))
file=$((1024 * 1024 * 1024))
source "$root/tests/server/start_test_server.sh"
make_work_folder

echo "{\"/page\": {\"body_size\": $page}, \"/file\": {\"body_size\": $file}}" >"$work/routes.json"
start_test_server "$work" "$work/routes.json" 900
base="http://127.0.0.1:$test_server_port"

peak_kib() {  # the command's peak resident set, in KiB
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>"$work/err" || true
  tail -n 1 "$work/peak"
}

resolve=$(peak_kib "$cli" --json "$base/page")
fetch=$(peak_kib "$cli" fetch -o "$work/body" "$base/file")
fetched=$(stat -c %s "$work/body")
[[ "$fetched" == "$file" ]] || { echo "fetched $fetched bytes, expected $file" >&2; exit 1; }
rm -f "$work/body"

awk -v resolve="$resolve" -v fetch="$fetch" -v page="$page" 'BEGIN {
  body = page / 1048576; limit = 1.1 * body + 40
  printf "resolve a 128 MiB page     peak RSS %7.1f MiB = %.2f x body (goal <= %.1f MiB: %s)\n",
         resolve / 1024, resolve / 1024 / body, limit, resolve / 1024 <= limit ? "met" : "NOT met"
  printf "fetch -o FILE of 1 GiB     peak RSS %7.1f MiB (goal <= 64 MiB: %s)\n",
         fetch / 1024, fetch / 1024 <= 64 ? "met" : "NOT met"
}'
