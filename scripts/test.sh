#!/usr/bin/env bash
# Set up (both package levels: scripts/setup.sh --tests), build and run every test. Exits
# non-zero when a test fails or when none ran.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTRIN_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" --tests
"$root/scripts/build.sh" -DKESTRIN_TESTS=ON -DKESTRIN_BENCHMARKS=ON
cd "$build"
log="$build/ctest.log"
# Tests that need a window or a Vulkan device run on the CPU device under a virtual display.
export VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
runner=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then runner=(xvfb-run -a); fi
set +e
"${runner[@]}" ctest --output-on-failure --parallel "$(nproc)" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then exit "$status"; fi
if ! grep -Eq '^[0-9]+% tests passed, 0 tests failed out of [1-9][0-9]*' "$log"; then
  echo "[test] no test ran" >&2
  exit 1
fi

# CI also runs every test once more under AddressSanitizer and UndefinedBehaviorSanitizer.
if [ -n "${CI:-}" ] || [ -n "${KESTRIN_SANITIZE_TESTS:-}" ]; then
  asan="${build}-asan"
  KESTRIN_BUILD_DIR="$asan" "$root/scripts/build.sh" -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCHMARKS=OFF
  cd "$asan"
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  "${runner[@]}" ctest --output-on-failure --parallel "$(nproc)" "$@"
fi

# CI also builds the fuzz harnesses with clang, replays every committed fuzz input and fuzzes
# each reader of outside input briefly (scripts/fuzz.sh ci).
if [ -n "${CI:-}" ] || [ -n "${KESTRIN_FUZZ_TESTS:-}" ]; then
  KESTRIN_FUZZ_BUILD_DIR="${build}-fuzz" "$root/scripts/fuzz.sh" ci
fi
