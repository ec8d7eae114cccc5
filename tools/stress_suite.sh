#!/usr/bin/env bash
# Runs the whole suite of the build `make test` made, RUNS times over, on two
# cores that two busy processes share with it: a test that races the program
# instead of waiting for its state fails here sooner or later.
#   tools/stress_suite.sh [RUNS] [BUILD]     (30 and build by default)
# CORES picks the two cores (by default the last two this shell may use);
# JOBS the tests run at once (2). Nothing is built: a missing build is an
# error. The log of each failed run is kept in BUILD/stress/.
set -euo pipefail
runs=${1:-30}
build=${2:-build}
jobs=${JOBS:-2}
cd "$(dirname "$0")/.."

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "stress_suite: no test build in $build (run make test first)" >&2
  exit 2
fi
if [ -z "${CORES:-}" ]; then
  # The allowed cores as a list, whatever ranges taskset prints.
  allowed=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); ++c) print c }')
  CORES=$(echo "$allowed" | tail -n 2 | paste -sd, -)
fi

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
for _ in 1 2; do
  taskset -c "$CORES" bash -c 'while :; do :; done' &
  busy+=($!)
done

mkdir -p "$build/stress"
passed=0
start=$SECONDS
for run in $(seq 1 "$runs"); do
  log="$build/stress/run-$run.log"
  if (cd "$build" && taskset -c "$CORES" ctest --no-tests=error -j "$jobs" --output-on-failure) >"$log" 2>&1; then
    passed=$((passed + 1))
    rm -f "$log"
    echo "run $run: passed"
  else
    echo "run $run: FAILED ($log):"
    sed -n '/The following tests FAILED:/,$s/^\t *[0-9]* - /  /p' "$log"
  fi
done
echo "stress_suite: $passed of $runs runs passed on cores $CORES beside two busy processes" \
  "($((SECONDS - start)) s)"
[ "$passed" -eq "$runs" ]
