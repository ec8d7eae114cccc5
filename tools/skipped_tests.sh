#!/usr/bin/env bash
# Says which tests the last ctest run in BUILD skipped, and why, as each told
# it: ctest itself only marks them skipped.
#   tools/skipped_tests.sh [BUILD]     (build by default)
set -euo pipefail
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; in_reason = 0; next }
  / Skipped$/ && name != "" { in_reason = 1; next }
  /^\[  SKIPPED \] / && in_reason {
    skipped[++count] = name ": " (reason == "" ? "no reason given" : reason)
    in_reason = 0
    next
  }
  in_reason { reason = reason == "" ? $0 : reason " " $0 }
  END {
    if (count > 0) {
      printf "%d test%s skipped:\n", count, count == 1 ? "" : "s"
      for (i = 1; i <= count; ++i) print "  " skipped[i]
    }
  }
' "$log"
