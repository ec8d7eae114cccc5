#!/usr/bin/env bash
# The converter beside `cat` on generated logs: size, frames, throughput, wall
# time, instructions per byte (with valgrind) and peak memory.
set -euo pipefail
build=${1:-build}
work=$build/bench-data
mkdir -p "$work"
measure=$build/measure

# name size kind
logs=(
  "drums-1MB 1000000 drums"
  "plain-1MB 1000000 plain"
  "plain-10MB 10000000 plain"
  "drums-100MB 100000000 drums"
  "mix-100MB 100000000 mix"
)
[ "${BENCH_HUGE:-0}" = 1 ] && logs+=("drums-1GB 1000000000 drums")

best() {  # the best of three runs: "seconds rss"
  local best_s="" best_r=0
  for _ in 1 2 3; do
    read -r s r < <("$@")
    if [ -z "$best_s" ] || awk "BEGIN{exit !($s < $best_s)}"; then best_s=$s; fi
    [ "$r" -gt "$best_r" ] && best_r=$r
  done
  echo "$best_s $best_r"
}

printf '%-12s %10s %8s %9s %8s %9s %8s %9s %8s\n' log bytes frames "MB/s" seconds "cat MB/s" "cat s" "instr/B" "peak KiB"
for entry in "${logs[@]}"; do
  read -r name size kind <<<"$entry"
  log=$work/$name.gym
  if [ ! -f "$log" ]; then
    if [ "$kind" = mix ]; then
      # Real archives: most bytes are in logs with sampled drums.
      "$build/make_bench_log" "$work/mix-a.gym" $((size * 3 / 4)) drums 7
      "$build/make_bench_log" "$work/mix-b.gym" $((size / 4)) plain 8
      cat "$work/mix-a.gym" "$work/mix-b.gym" > "$log"
      rm -f "$work/mix-a.gym" "$work/mix-b.gym"
    else
      "$build/make_bench_log" "$log" "$size" "$kind"
    fi
    "$build/make_bench_log" --count "$log" > "$log.frames"
  fi
  printf '%s\n%s\n' "$log" "$work/$name.bin" > "$work/names"
  read -r conv_s rss < <(best "$measure" "$work/names" /dev/null "$build/convrt")
  read -r cat_s _ < <(best "$measure" "$log" "$work/copy" cat)
  [ -f "$log.frames" ] || "$build/make_bench_log" --count "$log" > "$log.frames"
  frames=$(cat "$log.frames")
  ipb=-
  if command -v valgrind >/dev/null && [ "$size" -le 100000000 ]; then
    refs=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/convrt" < "$work/names" 2>&1 >/dev/null |
      sed -n 's/.*refs: *//p' | tr -d ,)
    ipb=$(awk "BEGIN{printf \"%.2f\", $refs / $size}")
  fi
  mb=$(awk "BEGIN{printf \"%.0f\", $size / 1e6 / $conv_s}")
  cat_mb=$(awk "BEGIN{printf \"%.0f\", $size / 1e6 / $cat_s}")
  printf '%-12s %10d %8d %9s %8.3f %9s %8.3f %9s %8d\n' "$name" "$size" "$frames" "$mb" "$conv_s" "$cat_mb" "$cat_s" "$ipb" "$rss"
  rm -f "$work/copy" "$work/$name.bin"
done
echo "(frames: the frame steps the converter runs, the implicit last one included; BENCH_HUGE=1 adds a 1 GB log)"
