# Shared by the script tests: a small project standing in for Kestrin beside copies of the real
# scripts, a package database that answers from a list, and checks on what a script printed.
# Sourced; sets `tree` (removed at exit) and `fail`.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_root="$(cd "$here/../.." && pwd)"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail=0
mkdir -p "$tree/scripts" "$tree/bin"
cp "$source_root/scripts/run.sh" "$source_root/scripts/build.sh" "$source_root/scripts/setup.sh" "$source_root/scripts/phases.sh" \
  "$tree/scripts/"

# dpkg-query as the scripts call it (-W -f=FORMAT PACKAGE...): every package is installed
# except those named in FAKE_MISSING; each call is logged to $tree/dpkg-calls.
cat > "$tree/bin/dpkg-query" <<'SH'
#!/bin/sh
echo call >> "$FAKE_DPKG_LOG"
shift 2
for p; do
  case " ${FAKE_MISSING:-} " in
    *" $p "*) ;;
    *) printf '%s install ok installed\n' "$p" ;;
  esac
done
SH
chmod +x "$tree/bin/dpkg-query"
: > "$tree/dpkg-calls"
export PATH="$tree/bin:$PATH" FAKE_DPKG_LOG="$tree/dpkg-calls"
unset KESTRIN_BOOT_SHA256 KESTRIN_TARGETS KESTRIN_USER_DIR KESTRIN_UNITY CI
export KESTRIN_BUILD_DIR="$tree/build" KESTRIN_JOBS=1 XDG_DATA_HOME="$tree/data"

# The project: CMakeLists.txt from standard input (with the options the scripts pass).
stub_project() {
  {
    cat <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Stub LANGUAGES CXX)
option(KESTRIN_WERROR "" OFF)
option(KESTRIN_TESTS "" ON)
option(KESTRIN_BENCHMARKS "" ON)
CMAKE
    cat
  } > "$tree/CMakeLists.txt"
}

# Fails the test when the text is not in the output ($2).
expect() {
  if ! grep -qF -- "$1" <<<"$2"; then
    echo "missing from the output: $1"
    fail=1
  fi
}
expect_not() {
  if grep -qF -- "$1" <<<"$2"; then
    echo "in the output, but should not be: $1"
    fail=1
  fi
}
# The end of a test: what the script said when something failed ($1), else the verdict ($2).
finish() {
  if [ "$fail" -ne 0 ]; then
    echo "--- the script said:"
    echo "$1"
    exit 1
  fi
  echo "$2"
}
