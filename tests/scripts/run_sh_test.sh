#!/usr/bin/env bash
# scripts/run.sh on a source that does not compile: it says that it builds, shows the
# compiler's own error, says that the build failed and ends with a non-zero status.
source "$(dirname "$0")/stub_tree.sh"
stub_project <<'CMAKE'
add_executable(kestrin-sdl3 main.cpp)
add_custom_target(kestrin_launcher)
CMAKE
cat > "$tree/main.cpp" <<'CPP'
int main() {
  return undeclared_name_in_run_sh_test;
}
CPP

out=$(cd "$tree" && scripts/run.sh --iso none.iso 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "run.sh ended with status 0 on a source that does not compile"
  fail=1
fi
expect "[run] building kestrin-sdl3 into $tree/build" "$out"
expect "main.cpp:2" "$out"
expect "undeclared_name_in_run_sh_test" "$out"
expect "[run] the build failed" "$out"
expect_not "none.iso" "$out"
finish "$out" "run.sh showed the compiler error and failed with status $status"
