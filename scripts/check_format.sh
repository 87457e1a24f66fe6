#!/bin/bash
# Fails when a C or C++ source in the clone is not as clang-format (with the clone's .clang-format)
# writes it, and names the files. Fix with: scripts/check_format.sh --fix
#   check_format.sh [--fix] [clone]   (default: the clone this script is in)
set -euo pipefail
fix=0
if [ "${1:-}" = --fix ]; then fix=1; shift; fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup.sh --tests installs it)" >&2; exit 2; }
# The sources git knows or would add (tracked and new, less the ignored; a file deleted but not
# yet committed is left out), or every source under the tree when this is not a git clone.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() {
    git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h' |
      while IFS= read -r -d "" f; do if [ -f "$f" ]; then printf "%s\0" "$f"; fi; done
  }
else
  list() { find app runtime game tests tools -name '*.c' -o -name '*.cpp' -o -name '*.h' | tr '\n' '\0'; }
fi
# One clang-format process for each core's share of the files: a process takes about half a
# second of CPU to start, as long as formatting thirty files, so that small groups (32 files)
# more than doubled the check's CPU time (39 against 16 CPU-s over the tree, on one core).
jobs=$(nproc 2>/dev/null || echo 2)
files=$(mktemp)
log=$(mktemp)
trap 'rm -f "$files" "$log"' EXIT
list >"$files"
count=$(tr -cd '\0' <"$files" | wc -c)
per=$(((count + jobs - 1) / jobs))
[ "$per" -ge 1 ] || per=1
if [ $fix = 1 ]; then
  xargs -0 -r -P "$jobs" -n "$per" clang-format -i --style=file <"$files"
  exit 0
fi
if ! xargs -0 -r -P "$jobs" -n "$per" clang-format --dry-run --Werror --style=file <"$files" 2>"$log"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$log" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  echo "run scripts/check_format.sh --fix" >&2
  exit 1
fi
