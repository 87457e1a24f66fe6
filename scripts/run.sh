#!/usr/bin/env bash
# Set up, build and start kestrin-sdl3 with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >/dev/null
exec "${KESTRIN_BUILD_DIR:-$root/build}/kestrin-sdl3" "$@"
