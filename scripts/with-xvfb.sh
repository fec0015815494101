#!/usr/bin/env bash
# Runs a command against a private X server and always stops the server
# afterwards. Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
#
# The server is Xvfb on a free display, with
# screen 0 at depth 24 and screen 1 at depth 16, the XTEST extension for
# injecting input, backing store (so tests that run side by side and cover
# each other's windows still read their own pixels back), and no TCP listener. DISPLAY is exported to the command;
# the command's exit status is the script's.
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
if ! command -v Xvfb > /dev/null; then
  echo "with-xvfb: Xvfb is not installed (bash scripts/setup-debian.sh)" >&2
  exit 2
fi

work=$(mktemp -d)
server=
stop() {
  if [ -n "$server" ] && kill -0 "$server" 2> /dev/null; then
    kill "$server" 2> /dev/null
    for _ in $(seq 50); do
      kill -0 "$server" 2> /dev/null || break
      sleep 0.1
    done
    kill -9 "$server" 2> /dev/null
    wait "$server" 2> /dev/null
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# start_server N: Xvfb on display N; it writes the number to fd 3 once it
# accepts clients. Returns non-zero when it exits first (display taken).
start_server() {
  : > "$work/display"
  Xvfb ":$1" -displayfd 3 -nolisten tcp -noreset +bs +extension XTEST \
    -screen 0 1280x1024x24 -screen 1 1024x768x16 \
    3> "$work/display" > "$work/xvfb.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && return 0
    kill -0 "$server" 2> /dev/null || { server=; return 1; }
    sleep 0.1
  done
  echo "with-xvfb: Xvfb did not become ready within 10 s" >&2
  exit 2
}

# Displays from 90 up, clear of the ones desktops and people use by hand;
# the server itself refuses a display that is taken, which settles races
# with other runs started at the same time.
for n in $(seq 90 189); do
  [ -e "/tmp/.X$n-lock" ] && continue
  start_server "$n" && break
done
if [ -z "$server" ]; then
  echo "with-xvfb: Xvfb failed to start:" >&2
  cat "$work/xvfb.log" >&2
  exit 2
fi

DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
"$@"
