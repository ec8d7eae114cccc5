#!/usr/bin/env bash
# The converter beside `cat` and beside the read floor (read() and touch every
# byte) on generated logs. Runs are paired and interleaved (convrt, cat,
# floor, convrt, cat, floor, ...) so that a machine whose speed swings meets
# all three alike; each ratio is taken within one round, and the median of
# the rounds is printed with its spread (lowest to highest). Instructions per
# byte come from valgrind (callgrind counts them the same on every run), peak
# memory from the kernel.
#   BENCH_ROUNDS=n  rounds per log (default 11)
#   BENCH_HUGE=1    adds a 1 GB drums log
#   BENCH_LOG=FILE  adds any log of your own (its targets are those of the
#                   real logs ten times over)
# Then each figure that has a target, beside it.
set -euo pipefail
source "$(dirname "$0")/stats.sh"
build=${1:-build}
needs "$build" convrt make_bench_log measure read_floor
work=$build/bench-data
mkdir -p "$work"
measure=$build/measure
rounds=${BENCH_ROUNDS:-11}

# name size kind; music has the proportions of real game music, drums and
# plain are the extremes.
logs=(
  "music-100MB 100000000 music"
  "drums-100MB 100000000 drums"
  "plain-10MB 10000000 plain"
  "music-1MB 1000000 music"
)
[ "${BENCH_HUGE:-0}" = 1 ] && logs+=("drums-1GB 1000000000 drums")
[ -n "${BENCH_LOG:-}" ] && logs+=("$(basename "$BENCH_LOG") 0 file")


: > "$work/targets"
printf '%-16s %10s %8s %8s %8s %8s %13s %8s %13s %8s %8s\n' log bytes frames "convrt s" "cat s" "/cat" "spread" "/floor" "spread" "instr/B" "peak KiB"
for entry in "${logs[@]}"; do
  read -r name size kind <<<"$entry"
  if [ "$kind" = file ]; then
    log=$BENCH_LOG
    size=$(stat -c %s "$log")
    frames=$("$build/make_bench_log" --count "$log")
  else
    log=$work/$name.gym
    if [ ! -f "$log" ]; then
      "$build/make_bench_log" "$log" "$size" "$kind"
      "$build/make_bench_log" --count "$log" > "$log.frames"
    fi
    [ -f "$log.frames" ] || "$build/make_bench_log" --count "$log" > "$log.frames"
    frames=$(cat "$log.frames")
  fi
  printf '%s\n%s\n' "$log" "$work/$name.bin" > "$work/names"
  : > "$work/rounds"
  rss=0
  for _ in $(seq "$rounds"); do
    read -r conv_s conv_rss < <("$measure" "$work/names" /dev/null "$build/convrt")
    read -r cat_s _ < <("$measure" "$log" "$work/copy" cat)
    read -r floor_s _ < <("$measure" "$log" /dev/null "$build/read_floor")
    [ "$conv_rss" -gt "$rss" ] && rss=$conv_rss
    echo "$conv_s $cat_s $floor_s" >> "$work/rounds"
  done
  conv_med=$(awk '{print $1}' "$work/rounds" | median)
  cat_med=$(awk '{print $2}' "$work/rounds" | median)
  cat_ratio=$(awk '{print $1 / $2}' "$work/rounds" | median)
  cat_spread=$(awk '{print $1 / $2}' "$work/rounds" | spread)
  floor_ratio=$(awk '{print $1 / $3}' "$work/rounds" | median)
  floor_spread=$(awk '{print $1 / $3}' "$work/rounds" | spread)
  ipb=-
  if command -v valgrind >/dev/null && [ "$size" -le 100000000 ]; then
    refs=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/convrt" < "$work/names" 2>&1 >/dev/null |
      sed -n 's/.*refs: *//p' | tr -d ,)
    ipb=$(awk "BEGIN{printf \"%.2f\", $refs / $size}")
  fi
  printf '%-16s %10d %8d %8.3f %8.3f %8.2f %13s %8.2f %13s %8s %8d\n' "$name" "$size" "$frames" "$conv_med" \
    "$cat_med" "$cat_ratio" "$cat_spread" "$floor_ratio" "$floor_spread" "$ipb" "$rss"
  rm -f "$work/copy" "$work/$name.bin"
  if [ "$name" = music-100MB ] || [ "$kind" = file ]; then
    goal=$([ "$kind" = file ] && echo 0.75 || echo 1.0)
    {
      target "$name: wall time / cat (median of rounds)" "$(printf %.2f "$cat_ratio")" "$goal"
      target "$name: instructions a byte" "$ipb" 4.0
    } >> "$work/targets"
  fi
  target "$name: peak memory, KiB" "$rss" 1024 >> "$work/targets"
done
echo "(medians of $rounds rounds; /cat and /floor: convrt's wall time over cat's (copying to the same disk)"
echo " and over the read floor's in the same round; frames: the frame steps the converter runs)"
echo "targets (BENCH_LOG's: those of the real logs ten times over):"
cat "$work/targets"
