#!/usr/bin/env bash
# Runs a window test on Qt's xcb platform against an X server of its own
# (Xvfb), for what only a real X server shows.
#
#   run_on_xvfb.sh <test program> [test arguments...]
#
# Ends with 77, which CTest reports as skipped, when Xvfb or xdotool is
# missing. KIVORA_TEST_DISPLAY=:N runs the X server on that display number
# (else on the first free one).
set -euo pipefail

program=${1:?usage: run_on_xvfb.sh <test program> [test arguments...]}
shift
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/deps installs xvfb and xdotool)."
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kivora-x11.XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server itself says which display it serves once it is ready,
# so no client takes another server already on a fixed display for ours (that
# one makes ours fail instead).
fixed=()
if [ -n "${KIVORA_TEST_DISPLAY:-}" ]; then fixed=("$KIVORA_TEST_DISPLAY"); fi
exec 3>"$work/display"
Xvfb "${fixed[@]}" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset </dev/null >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for ((i = 0; i < 200; i++)); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "FAIL: Xvfb did not start${KIVORA_TEST_DISPLAY:+ on $KIVORA_TEST_DISPLAY (in use already?)}"
  cat "$work/xvfb.log"
  exit 1
fi
display=":$(head -n1 "$work/display")"
unset XAUTHORITY
mkdir -m 700 "$work/runtime"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" "$program" "$@"
