#!/usr/bin/env bash
# Configures and builds Kestrin into build/ (Release with debug info; warnings are errors
# when CI is set).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTRIN_BUILD_DIR:-$root/build}"
werror=OFF
[ -n "${CI:-}" ] && werror=ON
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRIN_WERROR=$werror "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "${KESTRIN_JOBS:-$(nproc)}"
