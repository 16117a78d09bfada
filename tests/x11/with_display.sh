#!/usr/bin/env bash
# Runs one of CTest's X tests. Each starts an X server of its own, on the
# first free display unless KIVORA_TEST_DISPLAY=:N is set: then the test
# numbered <k> takes display N + k, so that the X tests still run side by
# side, each on its own display.
#
#   with_display.sh <k> <command> [arguments...]
set -euo pipefail

k=${1:?usage: with_display.sh <k> <command> [arguments...]}
shift
if [ -n "${KIVORA_TEST_DISPLAY:-}" ]; then
  base=${KIVORA_TEST_DISPLAY#:}
  [[ $base =~ ^[0-9]+$ ]] || { echo "FAIL: KIVORA_TEST_DISPLAY=$KIVORA_TEST_DISPLAY is not :N" >&2; exit 1; }
  export KIVORA_TEST_DISPLAY=":$((base + k))"
fi
exec "$@"
