#!/usr/bin/env bash
# Configures and builds Kestrin into build/ (Release with debug info; warnings are errors
# when CI is set, and CI's build has no debug information). Arguments go to the CMake
# configure step (-DNAME=VALUE).
#   KESTRIN_BUILD_DIR     the build folder (default: build/ in the clone)
#   KESTRIN_JOBS          parallel compile jobs (default: the number of cores)
#   KESTRIN_TARGETS       the targets to build, separated by blanks (default: everything)
#   KESTRIN_BOOT_SHA256   the digest of the game executable this build accepts (see README);
#                         once given it stays in the build folder's cache
#   KESTRIN_PHASE_LOG     a file that gets the configure and build times (scripts/phases.sh)
#   KESTRIN_UNITY         ON: the test programs and game subsystems in unity batches, as CI
#                         builds them (the default of scripts/test.sh, run.sh, road.sh and
#                         soak.sh); OFF: one object a source (the default here, for edits)
# Compiler errors and the build's progress are shown as they come; the exit status is the
# build's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/phases.sh"
build="${KESTRIN_BUILD_DIR:-$root/build}"
werror=OFF
[ -n "${CI:-}" ] && werror=ON
options=(-DKESTRIN_WERROR=$werror)
# CI's build needs no debug information (the sanitizer build asks for line tables itself); a
# user's and a developer's build keep it. Given on every run, so that no build folder keeps
# CI's choice.
debug_info=""
[ -n "${CI:-}" ] && debug_info=-g0
options+=(-DKESTRIN_DEBUG_INFO="$debug_info")
# CI's build links its many test programs side by side: each link on one thread (CMakeLists.txt).
link_threads=""
[ -n "${CI:-}" ] && link_threads=1
options+=(-DKESTRIN_LINK_THREADS="$link_threads")
# CI builds the test programs in unity batches (each batch one compile of several test sources),
# which halves their compile time, each game subsystem as one batch, which quarters its, and
# each game test program as one batch (tests/CMakeLists.txt); a developer's build keeps one
# object a source, so that an edit rebuilds only its own file. The commands README gives a user
# (scripts/test.sh, run.sh, road.sh, soak.sh) build as CI does, so that CI has built what they
# build: a source that compiles only beside its batch's other sources fails both alike.
unity=${KESTRIN_UNITY:-OFF}
[ -n "${CI:-}" ] && unity=ON
case $unity in ON | OFF) ;; *) echo "[build] KESTRIN_UNITY is ON or OFF, not '$unity'" >&2; exit 2 ;; esac
options+=(-DKESTRIN_UNITY=$unity)
# CI's game test programs also start every batch from one precompiled header (gtest, gmock and
# the game test machine; not in the clang sanitizer build: scripts/test.sh); a developer's build
# parses the headers each source includes, so that a missing include shows there.
options+=(-DKESTRIN_PCH=$unity)
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# The compiler cache serves every clone of the project: it hashes paths inside the clone
# relative to it, and __FILE__ holds a file's path in the tree (CMakeLists.txt). CI's clone is a
# new folder on every run and its objects carry line tables at most (a sanitizer report's file
# and line are right; its folder may be an earlier clone's), so its build hashes no folder of its
# own either: a second clone's build of a commit hits for nearly every object. A developer's
# build keeps its build folder in the hash: its debug information holds the full paths of its
# own clone's sources, for a debugger.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
[ -n "${CI:-}" ] && export CCACHE_NOHASHDIR=1
[ -n "${KESTRIN_BOOT_SHA256:-}" ] && options+=(-DKESTRIN_BOOT_SHA256="$KESTRIN_BOOT_SHA256")
# The configure step's chatter stays out of the way; its errors and warnings still show.
if [ -f "$build/CMakeCache.txt" ]; then
  echo "[build] configuring $build"
else
  echo "[build] configuring $build (the first time takes about half a minute)"
fi
phase configure cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" "$@" >/dev/null
targets=()
for t in ${KESTRIN_TARGETS:-}; do targets+=(--target "$t"); done
phase build cmake --build "$build" --parallel "${KESTRIN_JOBS:-$(nproc)}" "${targets[@]}"
