#!/bin/sh
# Starts the game from the disc image beside this launcher: the one .iso in this folder, or
# the image given as the first argument (a path, or a file dropped onto the launcher).
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd) || exit 1
if [ $# -gt 0 ]; then
  case $1 in
    /*) iso=$1 ;;
    *) iso=$(pwd)/$1 ;;
  esac
  cd -- "$here" || exit 1
  exec ./kestrin-sdl3 --iso "$iso"
fi
cd -- "$here" || exit 1
exec ./kestrin-sdl3
