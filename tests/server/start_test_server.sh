# Sourced by scripts that need the loopback test server (test_server.py beside this file).
#   make_work_folder
# makes $work, a temporary folder that is removed, and the test server stopped if one was started,
# when the script exits (it takes the EXIT trap).
#   start_test_server WORK_DIR ROUTES_FILE LIFETIME_SECONDS [more server options]
# starts it in the background, waits until it listens, and sets test_server_pid and
# test_server_port. The server stops after its lifetime at the latest; make_work_folder's trap
# stops it sooner (kill "$test_server_pid").
start_test_server() {
  local work=$1 routes=$2 lifetime=$3
  shift 3
  local python=/usr/bin/python3
  [[ -x $python ]] || python=python3
  "$python" "$(dirname "${BASH_SOURCE[0]}")/test_server.py" --routes "$routes" \
    --lifetime "$lifetime" "$@" >"$work/server.out" &
  test_server_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q READY "$work/server.out" 2>/dev/null && break
    sleep 0.1
  done
  test_server_port=$(awk '/^PORT/ {print $2}' "$work/server.out")
  [[ -n "$test_server_port" ]] || { echo "the test server did not start" >&2; return 1; }
}

make_work_folder() {
  work=$(mktemp -d)
  test_server_pid=
  trap 'stop_test_server_and_remove_work' EXIT
}

stop_test_server_and_remove_work() {
  [[ -n "$test_server_pid" ]] && kill "$test_server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
