#!/usr/bin/env bash
# The whole-game road's soak: the test build of the program runs the road's synthetic disc
# unthrottled on the software GE, its mission won and flown again from the results (retry) round
# after round, in one run of 10,000 vblanks and more, at the game's 30 frames a second or in the
# 60 FPS mode (the road's pad script waits for the game's events, so one script serves both). It
# reports, at each mission start (the first frame of flight), the guest heap's free total and the
# host's resident memory; the missions won; and the vblanks per second against real time (60 a
# second), with the cores and renderer threads it ran on and the load it ran beside. Not part of
# the CI run: it takes minutes.
#
#   scripts/soak.sh [--missions M] [--threads T] [--fps 30|60]
#
#   --missions M   rounds of the mission, 3 or more (8: about 11,300 vblanks; 16: some 10,300
#                  game frames at 30 frames a second)
#   --threads T    software renderer threads (8; the drawing uses as many as the cores the run may
#                  use: pin it with taskset to measure on fewer)
#   --fps F        30 (the game's own rate) or 60 (the 60 FPS mode: a game frame every vblank)
#
# It builds kestrin-sdl3-test and kestrin-road-disc into the build folder (KESTRIN_BUILD_DIR,
# else build/) first. The summary's last line is "soak: passed" or "soak: failed (...)", with
# the exit status 0 or 1. Passing: the run ended at its frame limit with the last mission won;
# every mission started and was won; the guest heap's free total at each mission start equals
# the first mission's (no leak); and the host's resident memory at the last mission start is
# within 1 % of the second's (the leak check). The first round's step, from the first mission
# start to the second, is reported on its own: the software renderer's queues grow once to the
# size of the flight's frames, the first with many primitives a queue (their chunks' tile lists,
# run triangles and vertex stores, some 4 MB at 8 threads, and the pixel-state and primitive
# pools), and keep that memory for the rounds after; on one thread there is no queue.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Built as CI builds it: unity batches (KESTRIN_UNITY, scripts/build.sh).
export KESTRIN_UNITY="${KESTRIN_UNITY:-ON}"
# Absolute: the run itself starts in a folder of its own.
build="$(realpath -m "${KESTRIN_BUILD_DIR:-$root/build}")"

missions=8
threads=8
fps=30
while [ $# -gt 0 ]; do
  case "$1" in
    --missions) missions="${2:?--missions needs a number}"; shift 2 ;;
    --threads) threads="${2:?--threads needs a number}"; shift 2 ;;
    --fps) fps="${2:?--fps needs 30 or 60}"; shift 2 ;;
    -h|--help) sed -n '2,29p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown argument $1 (--help lists them)" >&2; exit 2 ;;
  esac
done
case "$missions$threads" in *[!0-9]*|'') echo "soak: --missions and --threads take numbers" >&2; exit 2 ;; esac
[ "$missions" -ge 3 ] || { echo "soak: --missions is 3 or more (the leak check compares the second mission start with a later one)" >&2; exit 2; }
[ "$threads" -ge 1 ] && [ "$threads" -le 16 ] || { echo "soak: --threads is 1 to 16" >&2; exit 2; }
case "$fps" in 30|60) ;; *) echo "soak: --fps is 30 or 60" >&2; exit 2 ;; esac

KESTRIN_TARGETS="kestrin-sdl3-test kestrin-road-disc" "$root/scripts/build.sh" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
{ read -r digest; read -r frames; } < <("$build/tests/kestrin-road-disc" "$work" "$missions")
printf '[render]\nsoft_threads = %d\n' "$threads" >"$work/kestrin.toml"

# The watchdog bounds the whole run's wall time: at least 10 vblanks a second.
watchdog=$(( frames / 10 > 60 ? frames / 10 : 60 ))
log="$work/soak.log"
cores=$(nproc)
# What else the machine was doing: the load averages before the run (1, 5 and 15 minutes).
load="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "soak: $missions missions in $frames vblanks at $fps FPS, $threads renderer threads, $cores cores to run on, load $load"
start=$(date +%s.%N)
status=0
(
  cd "$work"
  # The run's own environment: the road's disc in the test build, no window, no sound, no pacing.
  exec env KESTRIN_TEST_BOOT_SHA256="$digest" KESTRIN_TEST_ENTRY=game KESTRIN_FPS="$fps" KESTRIN_FONTDIR="$work" \
    KESTRIN_GPU=0 KESTRIN_NOAUDIO=1 KESTRIN_UNTHROTTLED=1 KESTRIN_QUIET=1 KESTRIN_WATCHDOG_S="$watchdog" \
    KESTRIN_MOMENTS="$work/moments" SDL_VIDEODRIVER=dummy \
    "$build/tests/kestrin-sdl3-test" --iso game.iso --frames "$frames" --script road.txt
) >"$log" 2>&1 || status=$?
seconds=$(echo "$(date +%s.%N) - $start" | bc)

failed=()
result="$(grep -E '^\[run\] ' "$log" | tail -n 1 || true)"
echo "exit status $status after ${seconds%???????} s: ${result:-no result line}"
if [ "$status" -ne 0 ]; then
  failed+=("the run ended with status $status, not with the last mission won")
  tail -n 20 "$log" | sed 's/^/  | /'
fi
grep -E '^\[(crash|fault)\]|^\[kestrin\] .*(fault|signal)' "$log" | sed 's/^/  /' || true
[ "$status" -ne 0 ] || awk -v f="$frames" -v s="$seconds" -v per=$(( 60 / fps )) -v c="$cores" -v t="$threads" \
  -v l="${load%% *}" \
  'BEGIN { printf "%.0f vblanks/s unthrottled (%.0f game frames/s), %.1fx real time, on %d cores with %d renderer threads, beside a load of %s\n", f / s, f / s / per, f / s / 60, c, t, l }'

# Each mission start: "[moment] flight entered at vblank N: guest heap free N bytes[, ...], host RSS N KiB".
starts="$(grep -E '^\[moment\] flight entered at vblank ' "$log" |
  sed -E 's/^.* vblank ([0-9]+): guest heap free ([0-9]+) bytes.*host RSS ([0-9]+) KiB$/\1 \2 \3/' || true)"
won=$(grep -cE '^\[moment\] results entered at vblank .*, mission won' "$log" || true)
started=$(printf '%s' "$starts" | grep -c . || true)
echo "missions started $started, won $won (of $missions)"
if [ "$started" -gt 0 ]; then
  echo "mission start   vblank   guest heap free   host RSS"
  printf '%s\n' "$starts" | awk '{ printf "  %2d        %8d   %15d   %8d KiB\n", NR, $1, $2, $3 }'
fi
[ "$started" -eq "$missions" ] || failed+=("$started of $missions missions started")
[ "$won" -eq "$missions" ] || failed+=("$won of $missions missions won")
if [ "$started" -gt 0 ]; then
  [ "$(printf '%s\n' "$starts" | awk '{print $2}' | sort -u | wc -l)" -eq 1 ] ||
    failed+=("the guest heap's free total changed between mission starts")
fi
if [ "$started" -ge 2 ]; then
  # The first round's step: once, not a leak (the header says what grows).
  printf '%s\n' "$starts" | awk '
    NR == 1 { first = $3 } NR == 2 { second = $3 }
    END { printf "host RSS, the first round: %d KiB at the first mission start, %d at the second: %+d KiB (%+.1f %%), once: the renderer'"'"'s queues grown to the flight'"'"'s frames\n", first, second, second - first, (second - first) * 100 / first }'
fi
if [ "$started" -ge 3 ]; then
  printf '%s\n' "$starts" | awk -v n="$started" '
    NR == 2 { second = $3 } { last = $3 }
    END { growth = (last - second) * 100 / second
          printf "host RSS, the second mission start to the last (%d): %+d KiB (%+.2f %%), within 1 %%: %s\n", n, last - second, growth, growth <= 1 ? "yes" : "no"
          exit growth > 1 }' ||
    failed+=("host RSS grew by more than 1 % from the second mission start to the last")
fi

if [ ${#failed[@]} -eq 0 ]; then
  echo "soak: passed"
else
  echo "soak: failed ($(IFS=';'; echo "${failed[*]}"))"
  exit 1
fi
