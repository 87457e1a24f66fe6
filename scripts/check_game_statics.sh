#!/usr/bin/env bash
# Game code keeps every piece of game state in guest memory: a game library may define no
# writable host data. Lists the .data and .bss symbols of each library given and fails when
# there are any.
set -euo pipefail
status=0
for lib in "$@"; do
  found=$(nm -C "$lib" | grep -E '^[0-9a-f]+ [bBdD] ' | grep -vE '__ioinit|asan|ubsan' || true)
  if [ -n "$found" ]; then
    echo "[game] host statics in $(basename "$lib") (game state belongs in guest memory):"
    echo "$found"
    status=1
  fi
done
exit $status
