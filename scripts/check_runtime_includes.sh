#!/usr/bin/env bash
# The folders of runtime/ include one another without a cycle: each folder's files include
# only folders below it (docs/architecture.md gives the order), so that every folder can be
# read, tested and replaced from the bottom up. An edge is a file of one folder including a
# header of another; the benchmarks (*_bench.cpp) are programs on top of the runtime, as the
# tests are, and are left out. Prints each cycle found.
#   check_runtime_includes.sh [clone]   (default: the clone this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
edges=$(find runtime -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) ! -name '*_bench.cpp' -print0 |
  xargs -0 grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"runtime/[^"]+"' |
  sed -E 's|^([^:]+)/[^/:]+:.*"(runtime/.+)/[^/"]+"$|\1 \2|' |
  awk '$1 != $2' | sort -u)
if ! loops=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null); then
  echo "[house] runtime/'s folders include one another in a cycle (folder, then the folders it includes):"
  echo "$loops" | sed -E 's/^tsort: //' | grep -v 'input contains a loop' | sort -u |
    while read -r folder; do
      echo "  $folder -> $(printf '%s\n' "$edges" | awk -v f="$folder" '$1 == f {print $2}' | tr '\n' ' ')"
    done
  exit 1
fi
echo "[house] runtime/'s include graph has no cycle ($(printf '%s\n' "$edges" | wc -l) folder edges)"
