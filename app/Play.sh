#!/bin/sh
# Starts the game: the disc image given as the first argument (a path, or a file dropped onto
# the launcher), else the one .iso beside this launcher.
#
# The game runs in the player's own folder, so that settings, key bindings, saves, fonts and
# texture packs stay when the build folder is deleted: KESTRIN_USER_DIR when set, else
# $XDG_DATA_HOME/kestrin (by default ~/.local/share/kestrin), created on the first run.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd) || exit 1
if [ $# -gt 0 ]; then
  case $1 in
    /*) iso=$1 ;;
    *) iso=$(pwd)/$1 ;;
  esac
else
  # The one .iso beside the launcher, in any case; with none or several the program, started
  # without arguments, looks beside itself and says what it found.
  iso=
  count=0
  for f in "$here"/*.[iI][sS][oO]; do
    [ -f "$f" ] || continue
    iso=$f
    count=$((count + 1))
  done
  [ "$count" -eq 1 ] || exec "$here/kestrin-sdl3"
fi
user_dir=${KESTRIN_USER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrin}
mkdir -p -- "$user_dir" || exit 1
cd -- "$user_dir" || exit 1
exec "$here/kestrin-sdl3" --iso "$iso"
