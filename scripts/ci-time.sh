#!/usr/bin/env bash
# Times a CI run: runs .ci/run in a fresh clone of the committed HEAD (uncommitted changes are
# not in it), as CI does, and prints the wall time of each phase, the slowest tests and the
# total, with the machine's load beside them.
#
#   scripts/ci-time.sh [--cores N | --cpus LIST] [--cold] [--cache DIR] [--keep] [--shared DIR]
#
#   --cores N     pin the run to the last N cores of the machine (taskset): the compile jobs,
#                 ctest and the brief fuzz all scale to them (default: every core)
#   --cpus LIST   pin the run to these cores instead (taskset's list form, e.g. 4-7)
#   --cold        an empty compiler cache for the run, as on a fresh machine (ccache gets a
#                 new, empty folder); else the run uses the cache as it is
#   --cache DIR   the compiler cache's folder for the run (with --cold: emptied first), so
#                 that a warm run can follow a cold one on the same cache
#   --keep        keep the clone and its build folders (printed at the end)
#   --shared DIR  the folder that stands beside the clone as shared/, as beside CI's clone
#                 (default: the shared/ beside this checkout or beside its main worktree)
#
# The run's whole output goes to ci.log in the run's folder (KESTRIN_CI_TIME_DIR, default a new
# folder under /tmp); the phases are shown as they end. Exits with the run's status.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/phases.sh"

cores="" cpus="" cold=0 keep=0 shared="" cache=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --cold) cold=1; shift ;;
    --keep) keep=1; shift ;;
    --cache) cache=$2; shift 2 ;;
    --shared) shared=$2; shift 2 ;;
    *) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 2 ;;
  esac
done

all=$(nproc --all)
if [ -n "$cores" ]; then
  if ! [[ "$cores" =~ ^[1-9][0-9]*$ ]] || [ "$cores" -gt "$all" ]; then
    echo "[ci-time] --cores takes 1 to $all" >&2
    exit 2
  fi
  cpus="$((all - cores))-$((all - 1))"
fi
pin=()
if [ -n "$cpus" ]; then
  taskset -c "$cpus" true 2>/dev/null || { echo "[ci-time] not a core list of this machine: $cpus" >&2; exit 2; }
  pin=(taskset -c "$cpus")
fi
count=$("${pin[@]}" nproc)

if [ -z "$shared" ]; then
  for d in "$root/../shared" "$(git -C "$root" rev-parse --path-format=absolute --git-common-dir)/../../shared"; do
    if [ -d "$d" ]; then shared=$(cd "$d" && pwd); break; fi
  done
fi

work="${KESTRIN_CI_TIME_DIR:-$(mktemp -d /tmp/kestrin-ci-time.XXXXXX)}"
mkdir -p "$work"
clone="$work/clone"
rm -rf "$clone"
commit=$(git -C "$root" rev-parse HEAD)
git clone -q --no-checkout "$root" "$clone"
git -C "$clone" checkout -q --detach "$commit"
[ -n "$shared" ] && ln -sfn "$shared" "$work/shared"

env=(CI=true KESTRIN_PHASE_LOG="$work/phases.tsv")
if [ "$cold" = 1 ] && [ -z "$cache" ]; then cache="$work/ccache"; fi
if [ -n "$cache" ]; then
  [ "$cold" = 1 ] && rm -rf "$cache"
  mkdir -p "$cache"
  cache=$(cd "$cache" && pwd)
  env+=(CCACHE_DIR="$cache")
fi
: >"$work/phases.tsv"

# The machine's load, sampled every 10 s while the run lasts.
(while sleep 10; do cut -d' ' -f1 /proc/loadavg; done) >"$work/load" &
sampler=$!
cleanup() {
  kill "$sampler" 2>/dev/null || true
  if [ "$keep" = 0 ]; then rm -rf "$clone" "$work/ccache"; fi  # a cache given by --cache stays
}
trap cleanup EXIT

echo "[ci-time] $(git -C "$root" log -1 --format='%h %s' "$commit" | cut -c1-80)"
echo "[ci-time] on $count of $all cores${cpus:+ ($cpus)}, $([ "$cold" = 1 ] && echo "empty compiler cache" || echo "compiler cache as it is")${cache:+ ($cache)}, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "[ci-time] output: $work/ci.log"
start=$(date +%s%N)
# Each phase is shown as it ends.
(
  shown=0
  while kill -0 $$ 2>/dev/null; do
    sleep 5
    n=$(wc -l <"$work/phases.tsv")
    [ "$n" -lt "$shown" ] && shown=0  # the run starts the file anew
    if [ "$n" -gt "$shown" ]; then
      sed -n "$((shown + 1)),${n}p" "$work/phases.tsv" |
        awk -F'\t' '{ printf "[ci-time] %-20s %7.1f s %s\n", $1, $2 / 1000, $3 }'
      shown=$n
    fi
  done
) &
shower=$!
status=0
(cd "$clone" && env "${env[@]}" "${pin[@]}" bash .ci/run </dev/null >"$work/ci.log" 2>&1) || status=$?
total=$((($(date +%s%N) - start) / 1000000))
kill "$shower" 2>/dev/null || true

phase_table "$work/phases.tsv" "$total"
slowest_tests "$clone/build" 15 "Slowest tests:"
slowest_tests "$clone/build-asan" 15 "Slowest tests under the sanitizers:"
echo
awk -v cores="$count" -v cold="$cold" '{ n++; s += $1; if ($1 > m) m = $1 } END {
  printf "On %d cores, %s; machine load (1-minute average, every 10 s): mean %.1f, highest %.1f\n",
         cores, cold ? "cold" : "warm", n ? s / n : 0, m }' "$work/load"
if [ "$status" -ne 0 ]; then
  echo "[ci-time] the run FAILED (status $status); its last lines:"
  tail -n 30 "$work/ci.log"
fi
[ "$keep" = 1 ] && echo "[ci-time] kept: $work"
exit "$status"
