#!/usr/bin/env bash
# The whole-game road's soak: runs the test build of the program on the road's synthetic disc,
# unthrottled on the software GE, again and again, and reports for each run whether it ended
# sound, the guest heap's free total at each start of flight (a mission start), the host's
# resident memory over the run, and the frames per second. Not part of the CI run: it takes
# minutes.
#
#   scripts/soak.sh [--frames N] [--runs R] [--script FILE] [--fps 30|60]
#
#   --frames N     vblanks of each run (10000)
#   --runs R       runs one after another (1)
#   --script FILE  the road's timed pad script (KESTRIN_TEST_INPUT); loop the mission in it by
#                  choosing retry on the results screen
#   --fps          the frame rate mode (30; 60 is the native 60 FPS mode)
#
# It builds kestrin-sdl3-test and kestrin-road-disc into the build folder (KESTRIN_BUILD_DIR,
# else build/) first. The summary's last line is "soak: passed" or "soak: failed (...)";
# the exit status is 0 or 1 with it. Passing: every run ended at its frame limit with a mission
# result or none (the scripted run's statuses 0, 4 and 5), the heap's free total the same at
# every start of flight, and resident memory over the second half of a run within 5 % of its
# value halfway.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTRIN_BUILD_DIR:-$root/build}"

frames=10000
runs=1
script=
fps=30
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames="${2:?--frames needs a number}"; shift 2 ;;
    --runs) runs="${2:?--runs needs a number}"; shift 2 ;;
    --script) script="$(realpath "${2:?--script needs a file}")"; shift 2 ;;
    --fps) fps="${2:?--fps needs 30 or 60}"; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown argument $1 (--help lists them)" >&2; exit 2 ;;
  esac
done
case "$frames$runs" in *[!0-9]*) echo "soak: --frames and --runs take numbers" >&2; exit 2 ;; esac
case "$fps" in 30|60) ;; *) echo "soak: --fps is 30 or 60" >&2; exit 2 ;; esac

KESTRIN_TARGETS="kestrin-sdl3-test kestrin-road-disc" "$root/scripts/build.sh" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
digest="$("$build/tests/kestrin-road-disc" "$work")"

failed=()
for run in $(seq 1 "$runs"); do
  log="$work/run$run.log"
  rss="$work/rss$run.txt"
  start=$(date +%s.%N)
  (
    cd "$work"
    # The run's own environment: the road's disc in the test build, no window, no sound, no pacing.
    exec env KESTRIN_TEST_BOOT_SHA256="$digest" KESTRIN_TEST_ENTRY=game KESTRIN_FPS="$fps" \
      KESTRIN_FONTDIR="$work" KESTRIN_GPU=0 KESTRIN_NOAUDIO=1 KESTRIN_UNTHROTTLED=1 KESTRIN_QUIET=1 \
      KESTRIN_WATCHDOG_S=30 KESTRIN_MOMENTS="$work/moments$run" SDL_VIDEODRIVER=dummy \
      "$build/tests/kestrin-sdl3-test" --iso game.iso --frames "$frames" ${script:+--script "$script"}
  ) >"$log" 2>&1 &
  pid=$!
  # Resident memory of the program (not of the shell that starts it), sampled every 50 ms while
  # the run lasts.
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = kestrin-sdl3-te ]; then
      awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null >>"$rss" || true
    fi
    sleep 0.05
  done
  status=0
  wait "$pid" || status=$?
  seconds=$(echo "$(date +%s.%N) - $start" | bc)

  echo "run $run: exit status $status after ${seconds%???????} s"
  result="$(grep -E '^\[run\] ' "$log" | tail -n 1 || true)"
  case "$status" in 0|4|5) ;; *) result= ;; esac
  if [ -n "$result" ]; then
    echo "  ${result#\[run\] }"
  else
    failed+=("run $run ended with status $status before its frame limit")
    tail -n 20 "$log" | sed 's/^/  | /'
  fi
  grep -E '^\[(crash|fault)\]|^\[kestrin\] .*(fault|signal)' "$log" | sed 's/^/  /' || true
  # Frames per second, and against real time (60 vblanks a second).
  awk -v f="$frames" -v s="$seconds" 'BEGIN { printf "  %.0f frames/s unthrottled, %.1fx real time\n", f / s, f / s / 60 }'
  # The heap's free total at each start of flight: all equal, or it leaks.
  heap=$(grep -oE '^\[moment\] flight entered at vblank [0-9]+: guest heap free [0-9]+' "$log" |
    awk '{print $NF}' || true)
  if [ -n "$heap" ]; then
    echo "  guest heap free at each start of flight: $(echo "$heap" | tr '\n' ' ')"
    [ "$(echo "$heap" | sort -u | wc -l)" -eq 1 ] || failed+=("run $run: the heap's free total changed between missions")
  else
    echo "  no start of flight in this run (the road does not reach a mission yet)"
  fi
  # Resident memory: the sample halfway through the run (past the start-up) against the last and the highest.
  if [ -s "$rss" ]; then
    awk -v run="$run" '{ v[NR] = $1 } END {
        from = int(NR / 2) + 1; base = v[from]; last = v[NR]; high = 0
        for (i = from; i <= NR; ++i) if (v[i] > high) high = v[i]
        growth = base ? (high - base) * 100 / base : 0
        printf "  host RSS %d KiB halfway, %d KiB at the end, %d KiB at most (%+.1f %%)\n", base, last, high, growth
        if (growth > 5) exit 1
      }' "$rss" || failed+=("run $run: host RSS grew by more than 5 %")
  fi
done

if [ ${#failed[@]} -eq 0 ]; then
  echo "soak: passed"
else
  echo "soak: failed ($(IFS=';'; echo "${failed[*]}"))"
  exit 1
fi
