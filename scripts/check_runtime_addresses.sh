#!/usr/bin/env bash
# Runtime knows the PSP, game knows the game: no file of runtime/ names a guest address of the
# game (its image, data and provisional ranges, 0x0880_0000 to 0x08BF_FFFF and 0x1E00_0000 up)
# as a number. What the runtime needs of the game it is handed at start-up by the game patches
# (game/patches), which take it from the game's declarations. The files below are the
# exceptions docs/architecture.md lists: the OS import table and its stubs, the memory map,
# the executable's load address, the provisional ranges themselves, a hash's constants and the
# benchmarks' scratch memory.
#   check_runtime_addresses.sh [clone]   (default: the clone this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
allowed='^runtime/(core/os_table\.inc|core/hle\.cpp|core/guest_memory\.h|core/boot\.h|core/recomp\.h|core/sha256\.cpp|ge/diag/ge_bench_frame\.h|.*_bench\.cpp):'
found=$(cd "$root" && grep -rnIE '0[xX]0?8[89aAbB][0-9a-fA-F]{5}\b|0[xX]1[eE][0-9a-fA-F]{6}\b' runtime/ | grep -vE "$allowed" || true)
if [ -n "$found" ]; then
  echo "[house] game addresses in runtime/ (name the game's function or global in game/patches and hand it over):"
  echo "$found"
  exit 1
fi
echo "[house] runtime/ names no game address"
