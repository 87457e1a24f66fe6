#!/bin/sh
# Starts the game: the disc given as the first argument (a disc image or disc folder, a path,
# or a file dropped onto the launcher), else the one .iso beside this launcher.
#
# The game runs in the player's own folder, so that settings, key bindings, saves, fonts and
# texture packs stay when the build folder is deleted: KESTRIN_USER_DIR when set, else
# $XDG_DATA_HOME/kestrin (by default ~/.local/share/kestrin), created on the first run.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd) || exit 1
# A player's run leaves the OS-call log out (some hundred lines a second); KESTRIN_QUIET=0
# keeps it.
KESTRIN_QUIET=${KESTRIN_QUIET-1}
export KESTRIN_QUIET
user_dir=${KESTRIN_USER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrin}

usage() {
  cat <<EOF
usage: Play.sh [DISC]
Starts the game from DISC, a disc image (.iso) or a disc folder made by tools/isoextract.py;
without DISC, from the one .iso beside Play.sh (in $here).
Your settings, key bindings and saves live in $user_dir
(KESTRIN_USER_DIR names another folder). kestrin-sdl3 --help lists the program's other modes.
EOF
}

case ${1-} in
  -h | --help) usage; exit 0 ;;
  -v | --version) exec "$here/kestrin-sdl3" --version ;;
  -*) echo "unknown option $1" >&2; echo >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "Play.sh takes one disc; it was given $#" >&2
  echo >&2
  usage >&2
  exit 2
fi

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
mkdir -p -- "$user_dir" || exit 1
cd -- "$user_dir" || exit 1
exec "$here/kestrin-sdl3" --iso "$iso"
