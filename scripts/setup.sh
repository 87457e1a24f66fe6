#!/usr/bin/env bash
# Installs the Debian packages Kestrin needs, in two levels:
#   scripts/setup.sh                 what building and running the program needs
#   scripts/setup.sh --tests         that, and what the tests need on top
#   scripts/setup.sh --report-tests  the first level, then the exit status says whether the
#                                    tests' packages are there too (0 yes, 3 no)
# Idempotent: it only calls apt-get when something is missing, and says nothing when all is
# present. `--check` installs nothing and answers in the exit status (0: all present). One
# package query answers for every package of both levels.
set -euo pipefail

# Building and running: compiler, linker and build tools, the window and input, Vulkan and the
# shader compiler, codecs and libraries, and Python for the tools in tools/ (the program's
# messages say `python tools/...`, so `python` must exist).
run_packages=(
  cmake ninja-build g++ lld pkg-config ccache
  libsdl2-dev
  libvulkan-dev glslang-tools spirv-tools mesa-vulkan-drivers
  libimgui-dev liblua5.4-dev libavcodec-dev libavutil-dev zlib1g-dev libzstd-dev libpng-dev
  libxxhash-dev
  python3 python-is-python3
)

# The tests on top: test and benchmark frameworks, the Vulkan validation layer, the
# independent DXT decoder the texture tests compare against, a virtual display, the tools
# that make and check test fixtures, clang-format and clang-query for the sources' checks,
# clang for the sanitizer build and the fuzz harnesses, and ip for the network tests.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  vulkan-validationlayers vulkan-tools
  libsquish-dev
  xvfb xauth xorriso imagemagick ffmpeg sox zip
  # the sources' format check, and scripts/check_unity.py's clang-query
  clang-format clang-tools
  # the sanitizer build and fuzzing: clang with its sanitizer runtimes and libFuzzer
  clang libclang-rt-dev
  # the network tests' own network namespace brings up its loopback with ip
  iproute2
)

level=run
check_only=0
report_tests=0
for arg in "$@"; do
  case $arg in
    --tests) level=tests ;;
    --check) check_only=1 ;;
    --report-tests) report_tests=1 ;;
    *) echo "usage: scripts/setup.sh [--tests] [--check] [--report-tests]" >&2; exit 2 ;;
  esac
done

# The installed packages among both lists, from one query (unknown names only go unlisted).
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${run_packages[@]}" "${test_packages[@]}" 2>/dev/null || true)
missing_from() {
  local p
  for p in "$@"; do [ -n "${installed[$p]:-}" ] || printf '%s\n' "$p"; done
}
mapfile -t missing < <(missing_from "${run_packages[@]}")
[ "$level" = tests ] && mapfile -t -O "${#missing[@]}" missing < <(missing_from "${test_packages[@]}")
tests_status=0
[ "$report_tests" = 1 ] && [ -n "$(missing_from "${test_packages[@]}")" ] && tests_status=3

if [ ${#missing[@]} -eq 0 ]; then exit "$tests_status"; fi
[ "$check_only" = 1 ] && exit 1

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
what="building and running Kestrin"
[ "$level" = tests ] && what="building, running and testing Kestrin"
echo "[setup] installing ${#missing[@]} Debian packages for $what (apt-get; this takes a few minutes):"
echo "[setup]   ${missing[*]}"
[ -n "$sudo" ] && echo "[setup] apt-get runs through sudo, which may ask for your password"
export DEBIAN_FRONTEND=noninteractive
echo "[setup] updating the package lists"
$sudo apt-get update -qq
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "[setup] done"
exit "$tests_status"
