#!/usr/bin/env bash
# Ctrl-C during scripts/run.sh's build: the terminal signals the whole process group; run.sh
# says the build was interrupted (not that it failed) and ends by the signal, status 130.
#
# The build's slow step is one process, `sleep`, and the signal goes out only once that process
# runs (its command line is sleep's own): ninja runs each step in a process group of its own and
# passes the signal on to it, and a step's shell that gets it while it is still starting the
# command (between its fork and the command's exec) loses it, so that the step would sleep on.
# So the test waits for the step itself, however long a loaded machine takes to get there.
source "$(dirname "$0")/stub_tree.sh"
slow="sleep 120.$$"  # a command line of this test's own
stub_project <<CMAKE
add_executable(kestrin-sdl3 main.cpp)
add_custom_target(kestrin_launcher COMMAND $slow)
CMAKE
echo 'int main() {}' > "$tree/main.cpp"

# The run gets a process group of its own and the default action of SIGINT, as a terminal's
# foreground job has, however this test was started (a shell's job started in the background
# without job control ignores SIGINT, and a script started so cannot trap it).
set -m
(cd "$tree" && exec env --default-signal=INT scripts/run.sh --iso none.iso > "$tree/out" 2>&1) &
run=$!
# The configure step and the compile first: up to ten minutes on a busy machine.
reached=0
for _ in $(seq 6000); do
  if pgrep -fx "$slow" >/dev/null; then reached=1; break; fi
  kill -0 "$run" 2>/dev/null || break
  sleep 0.1
done
started=$SECONDS
kill -INT -- "-$run"
wait "$run"
status=$?
out=$(cat "$tree/out")
[ "$reached" -eq 1 ] || { echo "the build never reached its slow step"; fail=1; }
[ "$status" -eq 130 ] || { echo "run.sh ended with status $status, not 130"; fail=1; }
# The step sleeps two minutes: a run.sh that ends within one did not wait for it.
[ $((SECONDS - started)) -lt 60 ] || { echo "run.sh went on building after the signal"; fail=1; }
expect "[run] build interrupted" "$out"
expect_not "the build failed" "$out"
expect_not "none.iso" "$out"
finish "$out" "run.sh said the build was interrupted and ended with status $status"
