#!/usr/bin/env bash
# Takes docs/window-linux.png: the window on a virtual X display (Xvfb, openbox, the CJK font of
# install-deps.sh) after a share page served on loopback has been parsed. With a display scale in
# per cent (150: the desktop's Xft.dpi set to 144, as a desktop at 150 % sets it), the picture is
# docs/window-linux-150.png.
#   scripts/window-screenshot.sh [BUILD_DIR [SCALE_PERCENT]]   (default build/default, 100)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
scale=${2:-100}
picture=docs/window-linux.png
[[ $scale == 100 ]] || picture=docs/window-linux-$scale.png
program=$build/bin/lumaclip
[[ -x "$program" ]] || { echo "no $program: build it first" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
  for ((i = 0; i < $2; i++)); do eval "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for: $1" >&2
  return 1
}

source "$root/scripts/virtual-display.sh"
# A display of the size laptops at that scale have: 1280 x 800 at 100 %.
start_virtual_display "$work" "$((1280 * scale / 100))x$((800 * scale / 100))"
# Qt takes the scale from the desktop's font DPI (the X resources on the root window), as on a
# desktop set to that scale.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%d\n' $((96 * scale / 100)))"

# A share page on loopback under a name that only this run resolves.
cat >"$work/routes.json" <<'JSON'
{"/s/7dKq2Xa/": {"body": "<html><body><img class=\"video-preview\" src=\"https://cdn.example.test/v/2024/7dKq2Xa/clip_720p.jpg?x-expires=1719999999&amp;sig=5b1e\"></body></html>"}}
JSON
python3 "$root/tests/server/test_server.py" --routes "$work/routes.json" --log "$work/log" \
  --lifetime 120 >"$work/server" &
pids+=($!)
wait_for 'grep -q READY "$work/server"' 100
port=$(awk '/^PORT/ {print $2}' "$work/server")
export LUMACLIP_RESOLVE="share.example.test:$port:127.0.0.1"
link="http://share.example.test:$port/s/7dKq2Xa/"

"$program" 2>/dev/null &
app=$!
wait_for 'xdotool search --onlyvisible --name "^Lumaclip$" >/dev/null 2>&1' 100
window=$(xdotool search --onlyvisible --name '^Lumaclip$' | head -n 1)
wait_for '[[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]]' 50
xdotool type --delay 5 "$link"
xdotool key Tab space
wait_for 'grep -q "/s/7dKq2Xa/" "$work"/log/*.request 2>/dev/null' 100
sleep 0.5
xdotool mousemove 0 0

# The window with its frame.
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' |
  awk '{print $3, $4, $5, $6}')
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
width=$(xwininfo -id "$window" | awk '/Width/ {print $2}')
height=$(xwininfo -id "$window" | awk '/Height/ {print $2}')
geometry="$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))"
mkdir -p "$root/docs"
import -window root -crop "$geometry" +repage "$root/$picture"
echo "$picture: frame $geometry"

xdotool key Escape
status=0
wait "$app" || status=$?
echo "window closed by Escape, exit code $status"
