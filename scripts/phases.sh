# shellcheck shell=bash
# Phase times for the build and test scripts (sourced, not run).
#
# When KESTRIN_PHASE_LOG names a file, `phase NAME COMMAND...` runs the command and appends one
# line to that file: the name, the wall time in milliseconds and "ok" or "failed". Without it
# the command just runs. The status is always the command's.
# KESTRIN_PHASE_PREFIX goes before every name ("sanitizer " for the second build).
#
# `phase_table` prints the recorded phases as a table with their total; `slowest_tests DIR N
# TITLE` prints the N slowest tests of the test pass run in the build folder DIR.

phase() {
  local name="${KESTRIN_PHASE_PREFIX:-}$1"
  shift
  if [ -z "${KESTRIN_PHASE_LOG:-}" ]; then
    "$@"
    return
  fi
  local start status=0
  start=$(date +%s%N)
  "$@" || status=$?
  local result=ok
  [ "$status" -eq 0 ] || result=failed
  printf '%s\t%s\t%s\n' "$name" $((($(date +%s%N) - start) / 1000000)) "$result" >>"$KESTRIN_PHASE_LOG"
  return "$status"
}

# The table of the phases recorded in LOG (default KESTRIN_PHASE_LOG); TOTAL_MS, when given,
# is the whole run's wall time, else the sum of the phases.
phase_table() {
  local log="${1:-${KESTRIN_PHASE_LOG:-}}" total="${2:-}"
  [ -n "$log" ] && [ -s "$log" ] || return 0
  echo
  echo "Phase times (wall):"
  awk -F'\t' -v total="$total" '
    function clock(ms,  s) { s = ms / 1000; return sprintf("%d:%04.1f", int(s / 60), s - 60 * int(s / 60)) }
    { printf "  %-20s %9s  %7.1f s%s\n", $1, clock($2), $2 / 1000, $3 == "ok" ? "" : "  FAILED"; sum += $2 }
    END {
      if (total == "") total = sum
      printf "  %-20s %9s  %7.1f s\n", "total", clock(total), total / 1000
    }' "$log"
}

# The slowest tests of a test pass, from its build folder (scripts/test_times.py).
slowest_tests() {
  local dir=$1 count=$2 title=$3
  [ -s "$dir/ctest.log" ] || return 0
  echo
  echo "$title"
  python3 "$(dirname "${BASH_SOURCE[0]}")/test_times.py" "$dir" "$count" || true
}
