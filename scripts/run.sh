#!/usr/bin/env bash
# Sets up, builds and starts kestrin-sdl3 with the given arguments.
#
# The program runs in the player's own folder, so that settings, key bindings, saves, fonts
# and texture packs live outside the build folder: KESTRIN_USER_DIR when set, else
# $XDG_DATA_HOME/kestrin (by default ~/.local/share/kestrin), created on the first run.
# Paths given on the command line are taken from where run.sh was started. Without
# arguments it starts the launcher, build/Play.sh, which plays the one .iso beside it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Built as CI builds it: unity batches (KESTRIN_UNITY, scripts/build.sh).
export KESTRIN_UNITY="${KESTRIN_UNITY:-ON}"
build="${KESTRIN_BUILD_DIR:-$root/build}"

# The packages of both levels in one query: the run level is installed when something is
# missing; the tests are built only when their packages are there (the program needs none).
options=()
tests=0
"$root/scripts/setup.sh" --report-tests || tests=$?
case $tests in
  0) ;;
  3) options=(-DKESTRIN_TESTS=OFF -DKESTRIN_BENCHMARKS=OFF) ;;
  *) exit "$tests" ;;
esac

if [ ! -x "$build/kestrin-sdl3" ]; then
  echo "[run] building kestrin-sdl3 into $build (the first build takes several minutes)"
fi
# Ctrl-C reaches the whole build, which ends with a status of its own; what the user sees is
# that it was interrupted, and the script ends as the signal ends it.
interrupted=
trap 'interrupted=INT' INT
trap 'interrupted=TERM' TERM
status=0
KESTRIN_TARGETS="kestrin-sdl3 kestrin_launcher" "$root/scripts/build.sh" "${options[@]}" || status=$?
trap - INT TERM
if [ -n "$interrupted" ]; then
  echo "[run] build interrupted" >&2
  kill -s "$interrupted" $$
  exit $((128 + $(kill -l "$interrupted")))
fi
if [ "$status" -ne 0 ]; then
  echo "[run] the build failed (status $status); its errors are above" >&2
  exit "$status"
fi

[ $# -eq 0 ] && exec "$build/Play.sh"

# A path argument, made absolute from where run.sh was started.
absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s/%s\n' "$PWD" "$1" ;;
  esac
}
# The one .iso (any case, regular files only) in the folder; nothing when there is none or
# more than one.
one_iso() {
  local found=() f
  shopt -s nullglob nocaseglob
  for f in "$1"/*.iso; do [ -f "$f" ] && found+=("$f"); done
  shopt -u nullglob nocaseglob
  [ ${#found[@]} -eq 1 ] && printf '%s\n' "${found[0]}"
  return 0
}
args=("$@")
case ${args[0]} in
  --iso | --check-iso)
    if [ ${#args[@]} -gt 1 ]; then
      args[1]=$(absolute "${args[1]}")
    else
      # The image is looked for where run.sh was started. With none there, or several, the
      # program says so from there, before it touches any file.
      iso=$(one_iso "$PWD")
      [ -z "$iso" ] && exec "$build/kestrin-sdl3" "${args[0]}"
      args+=("$iso")
    fi ;;
  --image)  # developer launch: the prepared image, then the disc image
    [ ${#args[@]} -gt 1 ] && args[1]=$(absolute "${args[1]}")
    [ ${#args[@]} -gt 2 ] && args[2]=$(absolute "${args[2]}") ;;
  -*) ;;  # the program answers: help, version, self-test, or what it does not know
  *)  # a disc (a name ending in .iso, or a disc folder), or the developer launch's image
    args[0]=$(absolute "${args[0]}")
    [ ${#args[@]} -gt 1 ] && args[1]=$(absolute "${args[1]}") ;;
esac

user_dir="${KESTRIN_USER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrin}"
mkdir -p -- "$user_dir"
# As Play.sh: without the OS-call log unless asked for (KESTRIN_QUIET=0 keeps it).
export KESTRIN_QUIET="${KESTRIN_QUIET-1}"
cd -- "$user_dir"
exec "$build/kestrin-sdl3" "${args[@]}"
