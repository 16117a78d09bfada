#!/usr/bin/env bash
# Runs a window test or check as a desktop with a screen reader has it: a
# D-Bus session of its own with the accessibility bus (AT-SPI) running, Qt's
# bridge to it on, and the X server of run_on_xvfb.sh.
#
#   run_on_atspi.sh <program> [arguments...]
#
# Ends with 77 (skipped) when D-Bus or AT-SPI is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
if ! command -v dbus-run-session >/dev/null || [ -z "$launcher" ]; then
  echo "SKIP: dbus-run-session or at-spi-bus-launcher is missing (scripts/deps installs them)."
  exit 77
fi

if [ -z "${KIVORA_IN_ATSPI_SESSION:-}" ]; then
  export KIVORA_IN_ATSPI_SESSION=1
  exec dbus-run-session -- bash "$0" "$@"
fi

# The launcher puts the bus's socket in the runtime folder: one of its own,
# so that two runs at once do not take each other's bus.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/kivora-atspi.XXXXXX")
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
"$launcher" --launch-immediately &
bus=$!
trap 'kill "$bus" 2>/dev/null || true; wait "$bus" 2>/dev/null || true; rm -rf "$runtime"' EXIT
# Ready once the accessibility bus that the launcher names answers itself:
# a client that finds it not yet listening gives up for good.
ready=
for ((i = 0; i < 200; i++)); do
  address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    2>/dev/null | tr -d ' ' || true)
  if [ -n "$address" ] && dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.05
done
[ -n "$ready" ] || { echo "FAIL: the accessibility bus did not start"; exit 1; }
# Qt talks to the bus only while a screen reader says it listens; here nobody says it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
bash "$here/run_on_xvfb.sh" "$@"
