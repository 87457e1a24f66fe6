#!/usr/bin/env bash
# The two-station network test inside a user and network namespace of its own: nothing but a
# loopback that the test brings up, so no frame can leave the machine, whatever the adapter's
# defaults. Skipped (77) where the system allows no such namespace.
#   net_namespace_test.sh <test_net program>
set -euo pipefail
program="$1"
if ! unshare -rn true 2>/dev/null; then
  echo "[net] user and network namespaces are not allowed here: skipped"
  exit 77
fi
if ! command -v ip >/dev/null; then
  echo "[net] ip (iproute2, scripts/setup.sh --tests) is missing: skipped"
  exit 77
fi
exec timeout 60 unshare -rn sh -c 'ip link set lo up && exec "$0" --gtest_filter=NetTest.TwoStations*' "$program"
