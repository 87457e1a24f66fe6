#!/usr/bin/env python3
"""The slowest tests of a test pass, and how many tests it ran.

    scripts/test_times.py BUILD_DIR [COUNT]

Reads the pass's ctest log (BUILD_DIR/ctest.log) and, where the test programs ran as shards,
GoogleTest's own report of each shard (BUILD_DIR/test-times/*.json): a test's time is
GoogleTest's for a test that ran inside a shard, ctest's for every other test.
"""
import json
import re
import sys
from pathlib import Path

CTEST_LINE = re.compile(r"^\s*\d+/\d+ +Test +#\d+: (\S+) .*?([0-9.]+) sec")
SHARD_NAME = re.compile(r"^.+:\d+/\d+$")


def gtest_times(folder):
    """(name, seconds) of every test the shards' reports list as run, and how many of them
    skipped themselves."""
    times = []
    skipped = 0
    for report in sorted(folder.glob("*.json")):
        try:
            data = json.loads(report.read_text())
        except (OSError, ValueError):
            continue
        for suite in data.get("testsuites", []):
            for test in suite.get("testsuite", []):
                if test.get("status", "RUN") != "RUN":
                    continue
                seconds = float(str(test.get("time", "0")).rstrip("s") or 0)
                times.append((f"{suite.get('name', '?')}.{test.get('name', '?')}", seconds))
                skipped += test.get("result") == "SKIPPED"
    return times, skipped


def main():
    build = Path(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    log = build / "ctest.log"
    if not log.is_file():
        return 0
    times, skipped = gtest_times(build / "test-times")
    shards = 0
    for line in log.read_text(errors="replace").splitlines():
        match = CTEST_LINE.match(line)
        if not match:
            continue
        if SHARD_NAME.match(match.group(1)):
            shards += 1
        else:
            times.append((match.group(1), float(match.group(2))))
    if shards:
        print(f"{len(times)} tests ran ({skipped} of them skipped themselves), those of the test "
              f"programs in {shards} shards; times are GoogleTest's inside a shard, ctest's for "
              f"the others:")
    for name, seconds in sorted(times, key=lambda t: -t[1])[:count]:
        print(f"  {seconds:8.2f} s  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
