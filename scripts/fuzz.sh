#!/usr/bin/env bash
# Builds and runs the fuzz harnesses of tests/fuzz (libFuzzer, clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, or in the folder KESTRIN_FUZZ_BUILD_DIR names.
# That may be a sanitizer build of the tests (clang, -DKESTRIN_SANITIZE=ON, as scripts/test.sh
# makes for CI): its configuration is kept, the harnesses are switched on in it if they are not
# yet, and only the code they reach carries the fuzzer's coverage, so that one build serves the
# tests under the sanitizers and the fuzzing.
#
#   scripts/fuzz.sh build                   configure and build every harness and the seed writer
#   scripts/fuzz.sh list                    the readers that have a harness
#   scripts/fuzz.sh replay [reader...]      run every seed and regression input once (the
#                                           readers side by side, KESTRIN_JOBS at a time)
#   scripts/fuzz.sh run [-t seconds] [-n runs] [-j workers] [reader...]
#                                           fuzz each reader (all by default) for the given time
#                                           or number of runs, whichever ends first, with up to
#                                           `workers` processes at a time (one reader alone
#                                           gets them all, each for that time); prints each
#                                           reader's executions, seconds fuzzed and findings
#   scripts/fuzz.sh ci                      build, replay, then fuzz every reader briefly on
#                                           KESTRIN_FUZZ_JOBS processes (default: every core),
#                                           each reader for KESTRIN_FUZZ_SECONDS (default: 20
#                                           on 8 cores, scaled to the jobs, so that the phase
#                                           takes as long on 2 cores as on 8)
#   scripts/fuzz.sh seeds                   rewrite tests/fuzz/corpus with the seed writer
#
# The game code's harnesses (tests/fuzz/game) build the whole game under the fuzzer's
# instrumentation, which takes longer than every other harness together: in a build of their
# own they are among the readers only with KESTRIN_FUZZ_GAME=1 (build, list, replay, run and ci
# alike), e.g.
#   KESTRIN_FUZZ_GAME=1 scripts/fuzz.sh build && KESTRIN_FUZZ_GAME=1 scripts/fuzz.sh run -t 300 mission_script
# In a sanitizer build of the tests (CI's) they are always among them, built over the game as
# the tests use it, without its coverage (KESTRIN_FUZZ_GAME=1 adds the coverage there too).
#
# A reader may add libFuzzer flags of its own in tests/fuzz/flags/<reader>.flags (one or more a
# line; lines beginning with # are comments).
#
# A finding is kept as build-fuzz/findings/<reader>-crash-<hash> (or leak-, timeout-, oom-);
# once mended, copy it into tests/fuzz/regressions/<reader>/ so that every replay runs it.
# New inputs the fuzzer finds go to build-fuzz/work/<reader>/, never into the source tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTRIN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
fuzz_src="$root/tests/fuzz"
source "$root/scripts/phases.sh"
jobs="${KESTRIN_JOBS:-$(nproc)}"

# Inputs are written and read back by several harnesses: a memory-backed folder keeps that fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Leaks are findings too; an allocation the code checks for failure may fail.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fuzz_flags=(-close_fd_mask=3 -rss_limit_mb=4096 -malloc_limit_mb=2048 -timeout=60)

# The value of a cached CMake setting of the build folder.
cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null
}

# game_coverage: the game compiled under the fuzzer's coverage (KESTRIN_FUZZ_GAME=1); game: the
# game's harnesses among the readers, with that coverage or in a sanitizer build of the tests.
game_coverage=OFF
[ "${KESTRIN_FUZZ_GAME:-0}" = 1 ] && game_coverage=ON
game=$game_coverage
[ "$(cached KESTRIN_SANITIZE)" = ON ] && [ "$(cached KESTRIN_TESTS)" = ON ] && game=ON

build_harnesses() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  [ -n "${CI:-}" ] && export CCACHE_NOHASHDIR=1
  if [ "$(cached KESTRIN_SANITIZE)" = ON ]; then
    # A sanitizer build of the tests: configured again only to switch the harnesses on, and
    # never without its tests (one made with GCC is refused there: the harnesses need clang).
    if [ "$(cached KESTRIN_FUZZ)" != ON ] || [ "$(cached KESTRIN_FUZZ_GAME)" != "$game_coverage" ]; then
      cmake -S "$root" -B "$build" -DKESTRIN_FUZZ=ON -DKESTRIN_FUZZ_GAME="$game_coverage" >/dev/null
    fi
  else
    # Line tables are enough for the stack traces of findings.
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_FUZZ=ON \
      -DKESTRIN_TESTS=OFF -DKESTRIN_BENCHMARKS=OFF -DKESTRIN_FUZZ_GAME="$game_coverage" -DKESTRIN_DEBUG_INFO=-g1 \
      "${launcher[@]}" >/dev/null
  fi
  local targets=(fuzz_harnesses)
  [ "$game" = ON ] && targets+=(fuzz_game_harnesses)
  cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" "$@"
}

# The harness source of a reader: the runtime's in tests/fuzz, the game code's in tests/fuzz/game.
harness_of() {
  if [ -f "$fuzz_src/${1}_fuzz.cpp" ]; then
    echo "$fuzz_src/${1}_fuzz.cpp"
  elif [ "$game" = ON ] && [ -f "$fuzz_src/game/${1}_fuzz.cpp" ]; then
    echo "$fuzz_src/game/${1}_fuzz.cpp"
  fi
}

readers() {
  local f dirs=("$fuzz_src")
  [ "$game" = ON ] && dirs+=("$fuzz_src/game")
  for d in "${dirs[@]}"; do
    for f in "$d"/*_fuzz.cpp; do
      [ -f "$f" ] || continue
      f="${f##*/}"
      echo "${f%_fuzz.cpp}"
    done
  done
}

# The readers named on the command line, or all of them; an unknown name is an error.
pick() {
  if [ $# -eq 0 ]; then readers; return; fi
  local r
  for r in "$@"; do
    if [ -z "$(harness_of "$r")" ]; then
      echo "[fuzz] no harness for '$r' (see: scripts/fuzz.sh list; the game's need KESTRIN_FUZZ_GAME=1)" >&2
      exit 2
    fi
    echo "$r"
  done
}

# The committed inputs of a reader: its seeds and its regressions.
inputs() {
  local d
  for d in "$fuzz_src/corpus/$1" "$fuzz_src/regressions/$1"; do [ -d "$d" ] && echo "$d"; done
  return 0
}

dict_of() {
  [ -f "$fuzz_src/dict/$1.dict" ] && echo "-dict=$fuzz_src/dict/$1.dict"
  return 0
}

# A reader's own libFuzzer flags (flags/<reader>.flags: larger inputs, a tighter allocation
# limit), given after the common ones so that they win.
flags_of() {
  [ -f "$fuzz_src/flags/$1.flags" ] && grep -v '^#' "$fuzz_src/flags/$1.flags"
  return 0
}

replay_one() {
  local r=$1 log="$build/work/$1/replay.log"
  mkdir -p "$build/work/$r"
  local dirs
  mapfile -t dirs < <(inputs "$r")
  if [ ${#dirs[@]} -eq 0 ]; then echo "[fuzz] $r: no inputs"; return 0; fi
  # shellcheck disable=SC2046
  if "$build/tests/fuzz/fuzz_$r" -runs=0 "${fuzz_flags[@]}" $(flags_of "$r") "${dirs[@]}" >"$log" 2>&1; then
    echo "[fuzz] $r: $(find "${dirs[@]}" -type f | wc -l) inputs replayed"
  else
    echo "[fuzz] $r: FAILED on a committed input; see $log"
    grep -E "ERROR|runtime error|check failed|Test unit written" "$log" | head -5
    return 1
  fi
}

# One fuzzing process: reader, instance number, seconds, runs (0: no limit), the folder in
# work/<reader>/ that gets the new inputs it finds (default: corpus).
fuzz_one() {
  local r=$1 i=$2 seconds=$3 runs=$4 corpus=${5:-corpus}
  local work="$build/work/$r" log="$build/work/$r/fuzz-$i.log"
  mkdir -p "$work/$corpus" "$build/findings"
  local dirs limits=(-max_total_time="$seconds")
  mapfile -t dirs < <(inputs "$r")
  [ "$runs" -gt 0 ] && limits+=(-runs="$runs")
  local start=$SECONDS status=0
  # shellcheck disable=SC2046
  "$build/tests/fuzz/fuzz_$r" "${fuzz_flags[@]}" $(flags_of "$r") "${limits[@]}" -seed=$((i + 1)) $(dict_of "$r") \
    -artifact_prefix="$build/findings/$r-" "$work/$corpus" "${dirs[@]}" >"$log" 2>&1 || status=$?
  local execs
  execs=$(grep -Eo '^Done [0-9]+ runs' "$log" | grep -Eo '[0-9]+' | tail -1 || true)
  [ -z "$execs" ] && execs=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  local result=ok
  if [ "$status" -ne 0 ]; then
    result="FOUND $(grep -Eo "Test unit written to [^ ]+" "$log" | tail -1 | sed 's/Test unit written to //')"
    [ "$result" = "FOUND " ] && result="FAILED (exit $status; see $log)"
  fi
  printf '%s\t%s\t%s\t%s\n' "$r" "${execs:-0}" "$((SECONDS - start))" "$result" >"$work/result-$i"
  [ "$status" -eq 0 ]
}

# Replays the named readers' inputs, `jobs` readers at a time; prints their results in the
# order named and fails when one failed.
replay_many() {
  local r status=0
  for r in "$@"; do
    mkdir -p "$build/work/$r"
    rm -f "$build/work/$r/replay.result"
  done
  export -f replay_one inputs flags_of
  export build fuzz_src
  export fuzz_flags_str="${fuzz_flags[*]}"
  printf '%s\n' "$@" | xargs -P "$jobs" -I '{}' bash -c \
    'fuzz_flags=($fuzz_flags_str); replay_one "$1" >"$build/work/$1/replay.out" 2>&1 && echo ok >"$build/work/$1/replay.result"' _ '{}' || true
  for r in "$@"; do
    cat "$build/work/$r/replay.out"
    [ -f "$build/work/$r/replay.result" ] || status=1
  done
  return $status
}

# The plan of a fuzzing run: lines "worker reader part seconds runs". Each reader is fuzzed for
# `seconds` (and at most `runs` executions, 0: no limit) on `workers` processes side by side,
# all of them ending together: the readers are laid end to end along the workers' time lines,
# each line as long as the total divided among the workers, and a reader that reaches the end
# of a line goes on at the start of the next one, its time (and runs) split between the two
# parts. Its parts never run at the same time: the first ends its line, the second starts the
# next, and no reader is longer than a line. So no worker idles while another has a queue of
# whole readers left (with 25 readers on 8 workers, 63 s for 20 s each instead of four rounds,
# 80 s). A second part keeps the inputs it finds in a folder of its own (work/<reader>/corpus-1):
# starting from the first part's, it would spend its time running them again.
plan() {
  local seconds=$1 runs=$2 workers=$3
  shift 3
  local line=$((($# * seconds + workers - 1) / workers))
  [ "$line" -ge "$seconds" ] || line=$seconds
  local worker=0 used=0 r left part slice slice_runs
  for r in "$@"; do
    left=$seconds part=0
    while [ "$left" -gt 0 ]; do
      slice=$((line - used))
      [ "$slice" -le "$left" ] || slice=$left
      slice_runs=0
      [ "$runs" -eq 0 ] || slice_runs=$(((runs * slice + seconds - 1) / seconds))
      echo "$worker $r $part $slice $slice_runs"
      left=$((left - slice)) used=$((used + slice)) part=$((part + 1))
      if [ "$used" -ge "$line" ]; then worker=$((worker + 1)) used=0; fi
    done
  done
}

run() {
  local seconds=600 runs=0 workers=3
  while [ $# -gt 0 ]; do
    case "$1" in
      -t) seconds=$2; shift 2 ;;
      -n) runs=$2; shift 2 ;;
      -j) workers=$2; shift 2 ;;
      *) break ;;
    esac
  done
  local list names
  names=$(pick "$@") || exit 2
  mapfile -t list <<<"$names"
  # One reader alone runs `workers` processes for the whole time; several share the workers.
  local tasks r i
  if [ ${#list[@]} -eq 1 ]; then
    tasks=$(for ((i = 0; i < workers; i++)); do echo "$i ${list[0]} $i $seconds $runs"; done)
  else
    tasks=$(plan "$seconds" "$runs" "$workers" "${list[@]}")
  fi
  for r in "${list[@]}"; do rm -f "$build/work/$r"/result-*; done
  local status=0 pids=() w
  for ((w = 0; w < workers; w++)); do
    (
      failed=0
      while read -r worker r part slice slice_runs; do
        [ "$worker" = "$w" ] || continue
        corpus=corpus
        [ "$part" -eq 0 ] || [ ${#list[@]} -eq 1 ] || corpus=corpus-$part
        fuzz_one "$r" "$part" "$slice" "$slice_runs" "$corpus" || failed=1
      done <<<"$tasks"
      exit $failed
    ) &
    pids+=($!)
  done
  for i in "${pids[@]}"; do wait "$i" || status=1; done
  printf '%-18s %12s %8s  %s\n' reader executions seconds result
  for r in "${list[@]}"; do
    awk -F'\t' '{n += $2; t += $3; if ($4 != "ok") res = $4} END {
      printf "%-18s %12d %8d  %s\n", $1, n, t, res == "" ? "ok" : res }' "$build/work/$r"/result-*
  done
  return $status
}

cmd="${1:-}"
[ $# -gt 0 ] && shift
case "$cmd" in
  build) build_harnesses fuzz_write_seeds ;;
  list) readers ;;
  replay)
    names=$(pick "$@") || exit 2
    # shellcheck disable=SC2086
    replay_many $names ;;
  run) run "$@" ;;
  ci)
    start=$SECONDS
    mkdir -p "$build"
    if ! phase "fuzz build" build_harnesses >"$build/build.log" 2>&1; then
      grep -E "error|FAILED" "$build/build.log" | head -40
      echo "[fuzz] the harnesses do not build; see $build/build.log"
      exit 1
    fi
    echo "[fuzz] harnesses built in $((SECONDS - start)) s"
    # shellcheck disable=SC2046
    phase "fuzz replay" replay_many $(readers)
    status=0
    workers=${KESTRIN_FUZZ_JOBS:-$(nproc)}
    seconds=${KESTRIN_FUZZ_SECONDS:-$(((20 * workers + 4) / 8))}
    [ "$seconds" -ge 1 ] || seconds=1
    phase "brief fuzz" run -t "$seconds" -j "$workers" || status=1
    echo "[fuzz] done in $((SECONDS - start)) s"
    exit $status ;;
  seeds)
    build_harnesses fuzz_write_seeds
    data="${KESTRIN_SHARED_DATA:-$root/../shared/data}"
    "$build/tests/fuzz/fuzz_write_seeds" "$fuzz_src/corpus" "$data/pngsuite" ;;
  *)
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 2 ;;
esac
