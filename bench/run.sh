#!/usr/bin/env bash
# The converter beside four floors on generated logs, in paired, interleaved
# rounds (the order turning each round, so that none always meets a cache
# another has warmed); each ratio is taken within one round, and the median of
# the rounds is printed with its spread (lowest to highest), for wall time and
# for CPU time (user and system):
# - cat: copies the log into a new file;
# - read floor: read() in the converter's block size, every byte touched;
# - walk: the command grammar walked, each write stored into two banks,
#   frames counted (bench/grammar_walk.cc, none of the converter's code);
# - walk+writes: the same walk, also writing into a new file as many bytes as
#   the converter writes for that log, handed over before each read.
# Every output is a new file: the one of the round before is removed outside
# the timed run. Instructions per byte come from valgrind (callgrind counts
# them the same on every run), peak memory from the kernel.
#   BENCH_ROUNDS=n  rounds per log (default 11)
#   BENCH_HUGE=1    adds a 1 GB drums log
#   BENCH_LOG=FILE  adds any log of your own (its targets are those of the
#                   real logs ten times over)
# Then each figure that has a target, beside it.
set -euo pipefail
source "$(dirname "$0")/stats.sh"
build=${1:-build}
needs "$build" convrt make_bench_log measure read_floor grammar_walk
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

# instructions PROGRAM ARGS... < IN: the instructions it runs, by callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*refs: *//p' | tr -d ,
}

# run WHICH: one timed run of one program, its old output removed first;
# prints wall seconds, peak KiB and CPU seconds.
run() {
  case $1 in
    convrt)
      rm -f "$work/$name.bin"
      "$measure" "$work/names" /dev/null "$build/convrt"
      ;;
    cat)
      rm -f "$work/copy"
      "$measure" "$log" "$work/copy" cat
      ;;
    floor) "$measure" "$log" /dev/null "$build/read_floor" ;;
    walk) "$measure" "$log" /dev/null "$build/grammar_walk" 2>/dev/null ;;
    writes)
      rm -f "$work/walked"
      "$measure" "$log" "$work/walked" "$build/grammar_walk" "$out_bytes" 2>/dev/null
      ;;
  esac
}
programs=(convrt cat floor walk writes)

: > "$work/targets"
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
  # The walk must count the frames the converter steps on, or it walks
  # another grammar.
  walked=$("$build/grammar_walk" < "$log" 2>&1 >/dev/null | cut -d' ' -f1)
  if [ "$walked" != "$frames" ]; then
    echo "bench: the walk counts $walked frames in $log, the converter $frames" >&2
    exit 1
  fi
  printf '%s\n%s\n' "$log" "$work/$name.bin" > "$work/names"
  # One run beforehand: it warms the caches and gives the bytes the
  # converter writes, which the walk with writes then writes too.
  rm -f "$work/$name.bin"
  "$build/convrt" < "$work/names" > /dev/null
  out_bytes=$(stat -c %s "$work/$name.bin")
  : > "$work/rounds"
  rss=0
  for ((round = 0; round < rounds; round++)); do
    declare -A wall=() cpu=()
    for ((i = 0; i < ${#programs[@]}; i++)); do
      program=${programs[(i + round) % ${#programs[@]}]}
      read -r seconds peak cpu_seconds < <(run "$program")
      wall[$program]=$seconds
      cpu[$program]=$cpu_seconds
      [ "$program" = convrt ] && [ "$peak" -gt "$rss" ] && rss=$peak
    done
    line=
    for program in "${programs[@]}"; do line+="${wall[$program]} ${cpu[$program]} "; done
    echo "$line" >> "$work/rounds"
  done
  # Columns of a round: wall and CPU of convrt, cat, floor, walk, walk+writes.
  column() { awk -v c="$1" '{print $c}' "$work/rounds" | median; }
  ratio() { awk -v a="$1" -v b="$2" '{print ($b > 0 ? $a / $b : 0)}' "$work/rounds" | "$3"; }
  ipb=- walk_ipb=-
  if command -v valgrind >/dev/null && [ "$size" -le 100000000 ]; then
    ipb=$(awk -v n="$(instructions "$build/convrt" < "$work/names")" -v s="$size" 'BEGIN{printf "%.2f", n / s}')
    walk_ipb=$(awk -v n="$(instructions "$build/grammar_walk" "$out_bytes" < "$log")" -v s="$size" \
      'BEGIN{printf "%.2f", n / s}')
  fi
  printf '%s: %d bytes, %d frames, %d bytes out; convrt peak %d KiB, %s instructions a byte (walk+writes %s)\n' \
    "$name" "$size" "$frames" "$out_bytes" "$rss" "$ipb" "$walk_ipb"
  row() { printf '  %-20s' "$1"; shift; printf ' %18s' "$@"; echo; }
  row "" convrt cat "read floor" walk walk+writes
  row "wall s" "$(column 1)" "$(column 3)" "$(column 5)" "$(column 7)" "$(column 9)"
  row "CPU s" "$(column 2)" "$(column 4)" "$(column 6)" "$(column 8)" "$(column 10)"
  for first in 1 2; do
    cells=()
    for other in 3 5 7 9; do
      cells+=("$(printf '%.2f (%s)' "$(ratio "$first" $((other + first - 1)) median)" \
        "$(ratio "$first" $((other + first - 1)) spread)")")
    done
    row "convrt / each, $([ "$first" = 1 ] && echo wall || echo CPU)" "" "${cells[@]}"
  done
  rm -f "$work/copy" "$work/walked" "$work/$name.bin"
  if [ "$name" = music-100MB ] || [ "$kind" = file ]; then
    goal=$([ "$kind" = file ] && echo 1.10 || echo 1.35)
    {
      target "$name: CPU time / walk+writes (median of rounds)" "$(printf %.2f "$(ratio 2 10 median)")" "$goal"
      target "$name: instructions a byte" "$ipb" 4.5
    } >> "$work/targets"
  fi
  target "$name: peak memory, KiB" "$rss" 1023 >> "$work/targets"
done
echo "(medians of $rounds rounds; convrt / each: the ratio of convrt's time to each floor's in the same round;"
echo " frames: the frame steps the converter runs)"
echo "targets (BENCH_LOG's: those of the real logs ten times over):"
cat "$work/targets"
