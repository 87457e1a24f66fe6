#!/usr/bin/env bash
# scripts/run.sh as a player starts it: one package query for both package levels, a line for
# the configure step, the disc given with or without --iso (paths made absolute, the program
# started in the player's folder), and README's digest command: the digest given once is
# compiled in and kept by the build folder.
source "$(dirname "$0")/stub_tree.sh"
# The program stands in for kestrin-sdl3: it prints the digest the build gave it, where it
# runs and its arguments. The digest comes through the real build setting.
stub_project <<CMAKE
include($source_root/runtime/core/boot_digest.cmake)
add_executable(kestrin-sdl3 boot.cpp)
add_custom_target(kestrin_launcher)
CMAKE
cat > "$tree/boot.cpp" <<'CPP'
#include <unistd.h>
#include <cstdio>
int main(int argc, char** argv) {
  char cwd[4096];
  std::printf("digest %s\ncwd %s\n", KESTRIN_BOOT_SHA256, getcwd(cwd, sizeof cwd));
  for (int i = 1; i < argc; ++i) std::printf("arg %s\n", argv[i]);
}
CPP
mkdir -p "$tree/games/disc folder"
: > "$tree/games/velmora.iso"
digest=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef

# The first run: the command README gives, from another folder with a relative path.
out=$(cd "$tree/games" && KESTRIN_BOOT_SHA256=$digest ../scripts/run.sh --iso velmora.iso 2>&1)
status=$?
[ "$status" -eq 0 ] || { echo "run.sh ended with status $status"; fail=1; }
expect "[build] configuring $tree/build" "$out"
expect "digest $digest" "$out"
expect "cwd $tree/data/kestrin" "$out"
expect "arg --iso
arg $tree/games/velmora.iso" "$out"
calls=$(wc -l < "$tree/dpkg-calls")
[ "$calls" -eq 1 ] || { echo "run.sh queried the packages $calls times, not once"; fail=1; }
# run.sh builds as CI builds, in unity batches; scripts/build.sh alone, for a developer's edits,
# one object a source, and refuses a setting it does not know.
unity() { sed -n 's/^KESTRIN_UNITY:[A-Z]*=//p' "$tree/build/CMakeCache.txt"; }
[ "$(unity)" = ON ] || { echo "run.sh built with KESTRIN_UNITY=$(unity), not as CI does"; fail=1; }
(cd "$tree" && scripts/build.sh >/dev/null 2>&1)
[ "$(unity)" = OFF ] || { echo "scripts/build.sh alone built with KESTRIN_UNITY=$(unity)"; fail=1; }
out=$(cd "$tree" && KESTRIN_UNITY=yes scripts/build.sh 2>&1)
[ $? -eq 2 ] || { echo "KESTRIN_UNITY=yes was not refused"; fail=1; }
expect "[build] KESTRIN_UNITY is ON or OFF, not 'yes'" "$out"

# Later runs keep the digest; the disc is given as players give it, without --iso.
for disc in velmora.iso "disc folder"; do
  out=$(cd "$tree/games" && ../scripts/run.sh "$disc" 2>&1)
  expect "digest $digest" "$out"
  expect "arg $tree/games/$disc" "$out"
  expect_not "arg --iso" "$out"
done
# The developer launch's operands are made absolute as well.
out=$(cd "$tree/games" && ../scripts/run.sh --image image.bin velmora.iso 2>&1)
expect "arg --image
arg $tree/games/image.bin
arg $tree/games/velmora.iso" "$out"

# Without the tests' packages the build leaves the tests out; the query is still one.
: > "$tree/dpkg-calls"
out=$(cd "$tree" && FAKE_MISSING="libgtest-dev xvfb" scripts/run.sh --version 2>&1)
expect "arg --version" "$out"
grep -q "KESTRIN_TESTS:BOOL=OFF" "$tree/build/CMakeCache.txt" || { echo "the tests were not left out"; fail=1; }
calls=$(wc -l < "$tree/dpkg-calls")
[ "$calls" -eq 1 ] || { echo "run.sh queried the packages $calls times, not once"; fail=1; }
finish "$out" "run.sh built with the digest given once and started the disc as given"
