#!/usr/bin/env bash
# Set up (both package levels: scripts/setup.sh --tests), build and run every test. Exits
# non-zero when a test fails or when none ran. Arguments go to ctest.
# Ends, passed or failed, with the wall time of each phase and the slowest tests of each test
# pass (KESTRIN_PHASE_LOG: where the phase times are kept; default phases.tsv in the build
# folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Built as CI builds it: unity batches (KESTRIN_UNITY, scripts/build.sh).
export KESTRIN_UNITY="${KESTRIN_UNITY:-ON}"
build="${KESTRIN_BUILD_DIR:-$root/build}"
asan="${build}-asan"
source "$root/scripts/phases.sh"

mkdir -p "$build"
export KESTRIN_PHASE_LOG="${KESTRIN_PHASE_LOG:-$build/phases.tsv}"
: >"$KESTRIN_PHASE_LOG"
run_start=$(date +%s%N)
report() {
  phase_table "$KESTRIN_PHASE_LOG" $((($(date +%s%N) - run_start) / 1000000))
  slowest_tests "$build" 15 "Slowest tests:"
  slowest_tests "$asan" 15 "Slowest tests under the sanitizers:"
}
trap report EXIT
rm -f "$build/ctest.log" "$asan/ctest.log"

phase set-up "$root/scripts/setup.sh" --tests
"$root/scripts/build.sh" -DKESTRIN_TESTS=ON -DKESTRIN_BENCHMARKS=ON

# Tests that need a window or a Vulkan device run on the CPU device under a virtual display.
export VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
runner=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then runner=(xvfb-run -a); fi

# Without arguments for ctest, each test program runs as a few shards of some 25 tests, one
# process a shard (see kestrin_tests in cmake/Kestrin.cmake): every test runs, at a fraction
# of the cost of one process a test. With arguments (`-R Suite.Name`), tests run one by one.
# A failing shard's whole output is shown, the name of each failing test in it included.
if [ $# -eq 0 ]; then export KESTRIN_TEST_SHARDS=${KESTRIN_TEST_SHARDS:-25}; fi

# Runs every test of the build folder in $1, keeping ctest's output in its ctest.log; fails
# when a test fails or when none ran.
run_tests() {
  local dir=$1 status
  shift
  cd "$dir"
  rm -rf "$dir/test-times"
  mkdir -p "$dir/test-times"
  set +e
  # The tests' own runs of the build scripts time nothing of this run.
  env -u KESTRIN_PHASE_LOG -u KESTRIN_PHASE_PREFIX "${runner[@]}" \
    ctest --output-on-failure --test-output-size-failed 8388608 --parallel "$(nproc)" "$@" 2>&1 |
    tee "$dir/ctest.log"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then return "$status"; fi
  if ! grep -Eq '^[0-9]+% tests passed, 0 tests failed out of [1-9][0-9]*' "$dir/ctest.log"; then
    echo "[test] no test ran" >&2
    return 1
  fi
}
phase tests run_tests "$build" "$@"

fuzz=OFF
if [ -n "${CI:-}" ] || [ -n "${KESTRIN_FUZZ_TESTS:-}" ]; then fuzz=ON; fi
sanitize=OFF
if [ -n "${CI:-}" ] || [ -n "${KESTRIN_SANITIZE_TESTS:-}" ]; then sanitize=ON; fi

# CI also runs every test once more under AddressSanitizer and UndefinedBehaviorSanitizer, built
# with clang, which compiles the instrumented sources in less time than GCC. The same build
# makes the fuzz harnesses when they run too: only the runtime they fuzz is compiled once more
# for it, with the fuzzer's coverage, instead of a third build of its own.
if [ "$sanitize" = ON ]; then
  # A build folder keeps the compiler it was first configured with: one made by another
  # compiler is made anew.
  if [ -f "$asan/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$asan/CMakeCache.txt"; then
    echo "[test] $asan was built with another compiler: building it anew with clang"
    rm -rf "$asan"
  fi
  # Line tables for the code under test, so that a report names its file and line; none for the
  # test sources, whose frames a report still names by function: that takes a tenth off their
  # instrumented compile, as in the normal pass, whose CI build has no debug information.
  # No precompiled header: clang's records the full paths of the headers it was made from and
  # accepts no other, so the compiler cache cannot serve one clone's header, nor the game test
  # programs made after it, to the next clone (GCC's serves every clone). Without it a cold build
  # compiles the game test programs in an eighth more time (77 CPU-s), and a warm one takes
  # them all from the cache (600 CPU-s).
  CC=clang CXX=clang++ KESTRIN_PHASE_PREFIX="sanitizer " KESTRIN_BUILD_DIR="$asan" \
    "$root/scripts/build.sh" -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCHMARKS=OFF -DKESTRIN_DEBUG_INFO=-g1 \
    -DKESTRIN_TEST_DEBUG_INFO=-g0 -DKESTRIN_FUZZ=$fuzz -DKESTRIN_PCH=OFF
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  phase "sanitizer tests" run_tests "$asan" "$@"
fi

# CI also builds the fuzz harnesses with clang (in the sanitizer build, when there is one),
# replays every committed fuzz input and fuzzes each reader of outside input briefly
# (scripts/fuzz.sh ci).
if [ "$fuzz" = ON ]; then
  fuzz_build="${build}-fuzz"
  [ "$sanitize" = ON ] && fuzz_build="$asan"
  KESTRIN_FUZZ_BUILD_DIR="$fuzz_build" "$root/scripts/fuzz.sh" ci
fi
