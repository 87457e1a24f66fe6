#!/usr/bin/env bash
# Two programs on one host with the same process id (each process 1 of a PID namespace of its
# own) must still be two stations: their station addresses differ. Skipped (77) where the
# system allows no such namespace.
#   net_station_address_test.sh <test_net program>
set -euo pipefail
program="$1"
if ! unshare -rpf true 2>/dev/null; then
  echo "[net] user and PID namespaces are not allowed here: skipped"
  exit 77
fi
run() {
  timeout 60 unshare -rpf "$program" --gtest_filter=NetStation.AddressIsRandomAndKeptForTheRun |
    sed -n 's/^\[net\] station address \(.*\)$/\1/p'
}
first=$(run)
second=$(run)
echo "[net] first run: $first"
echo "[net] second run: $second"
case "$first" in *" of process 1") ;; *) echo "[net] the first run was not process 1"; exit 1 ;; esac
case "$second" in *" of process 1") ;; *) echo "[net] the second run was not process 1"; exit 1 ;; esac
if [ "$first" = "$second" ]; then
  echo "[net] two programs with one host name and process id share a station address"
  exit 1
fi
