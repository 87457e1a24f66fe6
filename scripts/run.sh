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
build="${KESTRIN_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"

# The tests' build only when their packages are there; the program needs neither.
options=()
if ! "$root/scripts/setup.sh" --tests --check; then
  options=(-DKESTRIN_TESTS=OFF -DKESTRIN_BENCHMARKS=OFF)
fi
if [ ! -x "$build/kestrin-sdl3" ]; then
  echo "[run] building kestrin-sdl3 into $build (the first build takes several minutes)"
fi
KESTRIN_TARGETS="kestrin-sdl3 kestrin_launcher" "$root/scripts/build.sh" "${options[@]}" || {
  status=$?
  echo "[run] the build failed (status $status); its errors are above" >&2
  exit "$status"
}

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
  -*) ;;
  *)  # developer launch: the prepared image, then the disc image
    args[0]=$(absolute "${args[0]}")
    [ ${#args[@]} -gt 1 ] && args[1]=$(absolute "${args[1]}") ;;
esac

user_dir="${KESTRIN_USER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrin}"
mkdir -p -- "$user_dir"
cd -- "$user_dir"
exec "$build/kestrin-sdl3" "${args[@]}"
