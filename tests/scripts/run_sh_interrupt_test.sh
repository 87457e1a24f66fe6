#!/usr/bin/env bash
# Ctrl-C during scripts/run.sh's build: the terminal signals the whole process group; run.sh
# says the build was interrupted (not that it failed) and ends by the signal, status 130.
source "$(dirname "$0")/stub_tree.sh"
stub_project <<CMAKE
add_executable(kestrin-sdl3 main.cpp)
add_custom_target(kestrin_launcher COMMAND touch $tree/building COMMAND sleep 30)
CMAKE
echo 'int main() {}' > "$tree/main.cpp"

set -m  # the run gets a process group of its own, as a terminal's foreground job has
(cd "$tree" && exec scripts/run.sh --iso none.iso > "$tree/out" 2>&1) &
run=$!
for _ in $(seq 600); do
  [ -e "$tree/building" ] && break
  sleep 0.1
done
started=$SECONDS
kill -INT -- "-$run"
wait "$run"
status=$?
out=$(cat "$tree/out")
[ -e "$tree/building" ] || { echo "the build never reached its slow step"; fail=1; }
[ "$status" -eq 130 ] || { echo "run.sh ended with status $status, not 130"; fail=1; }
[ $((SECONDS - started)) -lt 20 ] || { echo "run.sh went on building after the signal"; fail=1; }
expect "[run] build interrupted" "$out"
expect_not "the build failed" "$out"
expect_not "none.iso" "$out"
finish "$out" "run.sh said the build was interrupted and ended with status $status"
