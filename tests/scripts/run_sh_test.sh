#!/usr/bin/env bash
# scripts/run.sh on a source that does not compile: it says that it builds, shows the
# compiler's own error, says that the build failed and ends with a non-zero status.
# A small project stands in for Kestrin beside copies of the real scripts.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
scripts="$here/../../scripts"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts"
cp "$scripts/run.sh" "$scripts/build.sh" "$scripts/setup.sh" "$tree/scripts/"
cat > "$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Broken LANGUAGES CXX)
option(KESTRIN_WERROR "" OFF)
option(KESTRIN_TESTS "" ON)
option(KESTRIN_BENCHMARKS "" ON)
add_executable(kestrin-sdl3 main.cpp)
add_custom_target(kestrin_launcher)
CMAKE
cat > "$tree/main.cpp" <<'CPP'
int main() {
  return undeclared_name_in_run_sh_test;
}
CPP

out=$(cd "$tree" && KESTRIN_BUILD_DIR="$tree/build" KESTRIN_JOBS=1 scripts/run.sh --iso none.iso 2>&1)
status=$?
fail=0
expect() {
  if ! grep -qF -- "$1" <<<"$out"; then
    echo "missing from run.sh's output: $1"
    fail=1
  fi
}
if [ "$status" -eq 0 ]; then
  echo "run.sh ended with status 0 on a source that does not compile"
  fail=1
fi
expect "[run] building kestrin-sdl3 into $tree/build"
expect "main.cpp:2"
expect "undeclared_name_in_run_sh_test"
expect "[run] the build failed"
if grep -qF "none.iso" <<<"$out"; then
  echo "run.sh started the program after a failed build"
  fail=1
fi
if [ "$fail" -ne 0 ]; then
  echo "--- run.sh said (status $status):"
  echo "$out"
  exit 1
fi
echo "run.sh showed the compiler error and failed with status $status"
