#!/usr/bin/env bash
# scripts/road.sh on the build folder's programs, as a contributor runs it:
#   road_sh_test.sh BUILD headless   no display: the road runs headless to the mission won, and
#                                    the moments' pictures and the hash file are where it says
#   road_sh_test.sh BUILD window     --window on an X server of the test's own: a screenshot of
#                                    the window taken during the flight shows a picture
# Ends with status 77 (skipped) when the window cannot be shown here: no Xvfb, or no Vulkan
# device that can present.
set -uo pipefail
build="$(realpath "${1:?usage: road_sh_test.sh BUILD headless|window}")"
mode="${2:?usage: road_sh_test.sh BUILD headless|window}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail=0
export KESTRIN_BUILD_DIR="$build"
unset KESTRIN_FPS KESTRIN_GPU KESTRIN_UNTHROTTLED SDL_VIDEODRIVER

expect() {
  if ! grep -qF -- "$1" <<<"$2"; then
    echo "missing from the output: $1"
    fail=1
  fi
}

if [ "$mode" = headless ]; then
  # A relative folder, taken from where the script was started.
  out=$(cd "$tree" && env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/road.sh" --no-build --window road 2>&1)
  status=$?
  [ "$status" -eq 0 ] || { echo "road.sh ended with status $status"; fail=1; }
  [ "$(tail -n 1 <<<"$out")" = "[run] mission won" ] || { echo "the last line is not the mission won"; fail=1; }
  expect "[road] no display (DISPLAY and WAYLAND_DISPLAY are unset): the run is headless" "$out"
  for moment in title briefing hangar flight results; do
    picture="$tree/road/moments/$moment.png"
    expect "  $picture" "$out"
    [ "$(head -c 8 "$picture" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
      { echo "$picture is not a PNG picture"; fail=1; }
  done
  expect "[road] picture hashes: $tree/road/hashes.csv" "$out"
  # One hash a displayed frame, and pictures that change along the way.
  frames=$(grep -c . "$tree/road/hashes.csv")
  [ "$frames" -ge 3000 ] || { echo "hashes.csv holds $frames lines"; fail=1; }
  distinct=$(tail -n +2 "$tree/road/hashes.csv" | awk -F, '{ print $NF }' | sort -u | wc -l)
  [ "$distinct" -ge 20 ] || { echo "hashes.csv holds $distinct distinct pictures"; fail=1; }
  expect "[run] mission won" "$(cat "$tree/road/run.log")"
elif [ "$mode" = window ]; then
  command -v Xvfb >/dev/null || { echo "no Xvfb: the window cannot be shown here"; exit 77; }
  # The run in the background on a display of its own, paced: the flight lasts some eight
  # seconds of wall time (longer on a slow machine), and the screenshot is taken a second into
  # it, once its moment's picture is written.
  cat >"$tree/watch.sh" <<'SH'
set -m
"$ROAD" --no-build --window "$TREE/road" >"$TREE/out" 2>&1 &
run=$!
until grep -qF "[moment] flight: wrote" "$TREE/out"; do
  kill -0 "$run" 2>/dev/null || break
  sleep 0.2
done
grep -qF "[moment] flight: wrote" "$TREE/out" && import -window root "$TREE/shot.png"
# What follows the flight is the headless test's: the run ends here, by the signal a user sends.
kill -TERM -- "-$run" 2>/dev/null
wait "$run"
SH
  ROAD="$root/scripts/road.sh" TREE="$tree" xvfb-run -a -s "-screen 0 1280x800x24" bash "$tree/watch.sh"
  out=$(cat "$tree/out")
  if ! grep -qF "[moment] flight: wrote" <<<"$out" && grep -qiE "vulkan|window|swapchain" "$tree/road/run.log"; then
    echo "no window could be shown here:"
    grep -iE "vulkan|window|swapchain" "$tree/road/run.log" | head -5
    exit 77
  fi
  expect "[road] the synthetic disc in $tree/road: 1 mission(s), 3050 vblanks at 30 FPS, in a window" "$out"
  expect "[moment] flight: wrote $tree/road/moments/flight.png" "$out"
  if [ -f "$tree/shot.png" ]; then
    # A picture of the flight has sky, ground and the instruments: many colours. A window that
    # shows nothing is one colour, the screen around it another.
    colours=$(convert "$tree/shot.png" -format %k info:)
    [ "$colours" -ge 16 ] || { echo "the screenshot of the flight has $colours colours: blank"; fail=1; }
  else
    echo "no screenshot was taken"
    fail=1
  fi
else
  echo "road_sh_test.sh: the mode is headless or window, not $mode" >&2
  exit 2
fi

if [ "$fail" -ne 0 ]; then
  echo "--- road.sh said:"
  cat "$tree/out" 2>/dev/null || echo "$out"
  exit 1
fi
echo "road.sh ($mode): passed"
