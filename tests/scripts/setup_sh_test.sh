#!/usr/bin/env bash
# scripts/setup.sh asks the package database once, whatever it is asked, and answers each level
# in its exit status.
source "$(dirname "$0")/stub_tree.sh"
cases=(
  # arguments | packages missing | exit status
  "--check||0"
  "--tests --check||0"
  "--report-tests||0"
  "--tests --check|libgtest-dev|1"
  "--check|libgtest-dev|0"
  "--report-tests|libgtest-dev clang|3"
  "--check|cmake|1"
  "--bogus||2"
)
out=
for c in "${cases[@]}"; do
  IFS='|' read -r args missing expected <<<"$c"
  : > "$tree/dpkg-calls"
  # shellcheck disable=SC2086
  said=$(FAKE_MISSING="$missing" "$tree/scripts/setup.sh" $args 2>&1)
  status=$?
  out+="setup.sh $args (missing: $missing): status $status
$said
"
  [ "$status" -eq "$expected" ] || { echo "setup.sh $args with $missing missing: status $status, not $expected"; fail=1; }
  calls=$(wc -l < "$tree/dpkg-calls")
  want=1
  [ "$args" = --bogus ] && want=0
  [ "$calls" -eq "$want" ] || { echo "setup.sh $args queried the packages $calls times"; fail=1; }
done
finish "$out" "setup.sh answered every level from one package query"
