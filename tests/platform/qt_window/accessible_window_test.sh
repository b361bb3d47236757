#!/usr/bin/env bash
# Runs accessible_window_test.py on a virtual X display of its own, inside a private session bus,
# and stops everything it started: the display, the window manager, the session bus and the
# accessibility daemons that the bus started.
#   accessible_window_test.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
program=$1

work=$(mktemp -d)
pids=()
daemons_alive() {
  local pid
  while read -r pid; do kill -0 "$pid" 2>/dev/null && return 0; done <"$work/daemons"
  return 1
}
cleanup() {
  local pid i
  if [[ -s "$work/daemons" ]]; then
    # They follow the session bus out; any still there after five seconds is stopped.
    for ((i = 0; i < 50; i++)); do daemons_alive || break; sleep 0.1; done
    while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/daemons"
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/scripts/virtual-display.sh"
start_virtual_display "$work"

# The accessibility bus keeps its socket under XDG_RUNTIME_DIR: the run's own folder.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
# Debian's own interpreter: the one its python3-pyatspi is for.
timeout --kill-after=10 120 dbus-run-session -- \
  /usr/bin/python3 "$here/accessible_window_test.py" "$program" "$work/daemons"
