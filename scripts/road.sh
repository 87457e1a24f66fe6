#!/usr/bin/env bash
# The game without a disc: the whole-game road on the synthetic disc the tests build, played by
# its pad script from the first screen to the mission won, in the test build of the program.
#
#   scripts/road.sh [--window] [--gpu] [--fps 30|60] [--missions N] [--no-build] [DIR]
#
#   --window       in a window, at the game's own pace, when a display is there (DISPLAY or
#                  WAYLAND_DISPLAY); without one the run is headless, as fast as it can go
#   --gpu          on the Vulkan GE backend (in a window: it needs a display too); else the
#                  software GE
#   --fps F        30 (the game's own rate, the default) or 60 (the 60 FPS mode)
#   --missions N   the mission won N times, retried from its results between them (1)
#   --no-build     the build folder's programs as they are (tests of this script)
#   DIR            where the disc, the pictures, the hashes and the log go (build/road); a
#                  relative path is taken from where the script was started
#
# It builds kestrin-sdl3-test and kestrin-road-disc into the build folder (KESTRIN_BUILD_DIR,
# else build/; both package levels, as scripts/test.sh), writes the disc with its fonts and pad
# script into DIR, hands the disc's digest to the run and runs it in DIR. It writes there the
# pictures of the named moments (moments/<moment>.png: title, briefing, hangar, flight,
# explosion and results, and the loading screen's), one picture hash per displayed frame (hashes.csv) and the
# run's whole output (run.log), shows the moments and the result as they come, and ends with
# where they are and the mission's result, with the run's exit status: 0 won, 4 lost, 5 no
# result within the run's frames.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Built as CI builds it: unity batches (KESTRIN_UNITY, scripts/build.sh).
export KESTRIN_UNITY="${KESTRIN_UNITY:-ON}"
build="$(realpath -m "${KESTRIN_BUILD_DIR:-$root/build}")"

window=0
gpu=0
fps=30
missions=1
make=1
dir=
while [ $# -gt 0 ]; do
  case "$1" in
    --window) window=1; shift ;;
    --gpu) gpu=1; shift ;;
    --fps) fps="${2:?--fps needs 30 or 60}"; shift 2 ;;
    --missions) missions="${2:?--missions needs a number}"; shift 2 ;;
    --no-build) make=0; shift ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "road: unknown option $1 (--help lists them)" >&2; exit 2 ;;
    *)
      [ -z "$dir" ] || { echo "road: one folder only ($dir, then $1)" >&2; exit 2; }
      dir="$1"; shift ;;
  esac
done
case "$fps" in 30|60) ;; *) echo "road: --fps is 30 or 60" >&2; exit 2 ;; esac
case "$missions" in ''|*[!0-9]*) echo "road: --missions takes a number" >&2; exit 2 ;; esac
[ "$missions" -ge 1 ] || { echo "road: --missions is 1 or more" >&2; exit 2; }
dir="$(realpath -m "${dir:-$build/road}")"

display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then display=1; fi
if [ "$window" = 1 ] || [ "$gpu" = 1 ]; then
  if [ "$display" = 0 ]; then
    echo "[road] no display (DISPLAY and WAYLAND_DISPLAY are unset): the run is headless, on the software GE"
    window=0
    gpu=0
  else
    window=1
  fi
fi

if [ "$make" = 1 ]; then
  "$root/scripts/setup.sh" --tests
  [ -x "$build/tests/kestrin-sdl3-test" ] ||
    echo "[road] building the test build of the program into $build (the first build takes several minutes)"
  if ! KESTRIN_TARGETS="kestrin-sdl3-test kestrin-road-disc" "$root/scripts/build.sh" -DKESTRIN_TESTS=ON; then
    echo "[road] the build failed; its errors are above" >&2
    exit 1
  fi
fi
for program in kestrin-sdl3-test kestrin-road-disc; do
  [ -x "$build/tests/$program" ] || { echo "road: $build/tests/$program is not built" >&2; exit 1; }
done

# The disc, its fonts and its pad script; the writer prints the executable's digest, which the
# test build is told to accept, and the vblanks that bound a run of the script.
mkdir -p "$dir"
rm -rf "$dir/moments" "$dir/hashes.csv" "$dir/run.log"
{ read -r digest; read -r frames; } < <("$build/tests/kestrin-road-disc" "$dir" "$missions")
[ -n "${frames:-}" ] || { echo "road: the disc could not be written into $dir" >&2; exit 1; }

how="headless, as fast as it goes"
[ "$window" = 1 ] && how="in a window"
backend="software GE"
[ "$gpu" = 1 ] && backend="Vulkan GE backend"
echo "[road] the synthetic disc in $dir: $missions mission(s), $frames vblanks at $fps FPS, $how, on the $backend"

run=(env KESTRIN_TEST_BOOT_SHA256="$digest" KESTRIN_TEST_ENTRY=game KESTRIN_FPS="$fps" KESTRIN_FONTDIR="$dir"
  KESTRIN_SETTINGS="$dir/kestrin.toml" KESTRIN_MEMSTICK="$dir/memstick" KESTRIN_MOMENTS="$dir/moments"
  KESTRIN_NOAUDIO=1 KESTRIN_QUIET=1 KESTRIN_GPU="$gpu"
  # A bound on the whole run's wall time: at least 10 vblanks a second.
  KESTRIN_WATCHDOG_S=$((frames / 10 > 60 ? frames / 10 : 60)))
[ "$window" = 1 ] || run+=(SDL_VIDEODRIVER=dummy KESTRIN_UNTHROTTLED=1)
# The moments as they come, and what ends a run early (a crash, the watchdog); everything in
# run.log.
set +e
(
  cd "$dir"
  exec "${run[@]}" "$build/tests/kestrin-sdl3-test" --iso game.iso --frames "$frames" --script road.txt \
    --hash-file hashes.csv
) 2>&1 | tee "$dir/run.log" | grep --line-buffered -E '^\[moment\]|^\[kestrin\] (CRASH|WATCHDOG)'
status=${PIPESTATUS[0]}
set -e

result="$(grep -E '^\[run\] ' "$dir/run.log" | tail -n 1 || true)"
echo "[road] pictures of the moments in $dir/moments:"
shopt -s nullglob
pictures=("$dir"/moments/*.png)
for p in "${pictures[@]}"; do echo "  $p"; done
[ ${#pictures[@]} -gt 0 ] || echo "  (none)"
echo "[road] picture hashes: $dir/hashes.csv; the run's output: $dir/run.log"
# The last line is the run's own result line.
echo "${result:-[road] the run ended with status $status and no result line (its end is in run.log)}"
exit "$status"
