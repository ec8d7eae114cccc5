#!/usr/bin/env bash
# convrt-batch on archives of small files, where the cost is per file, not
# per byte. Made once by the bench (in BUILD/bench-archive):
# - small: 3,000 logs in 30 folders, each of 90 GYMs of 4 KB cut from a
#   generated music log and 10 small VGMs (5 .vgm, 5 .vgz) of 3 to 12 KB;
# - tiny: 10,000 GYMs of 100 bytes in 10 folders.
# Each round runs, in turn (the order turning each round) and on the same two
# cores (taskset):
# - gzip -rk on a copy of small (the copy made outside the timed run), and
#   gzip -rk followed by one sync, which makes its outputs as durable as the
#   batch converter's;
# - convrt-batch -r -d OUT on small, into new outputs, with -j 1 and -j 2;
# - the same -j 1 again, each output replacing the one the last run made;
# - convrt-batch on tiny into new outputs, -j 1 and -j 2.
# Everything written before a timed run is synced outside it, so that no run
# pays for the writeback of another. Each ratio is taken within one round; the
# median of the rounds is printed with its spread (lowest to highest). Then
# the system calls per file of a -j 1 batch on small, by `strace -c`.
#   BENCH_ARCHIVE_ROUNDS=n  rounds (default 5)
#   BENCH_CORES=a,b         the two cores (default 0,1)
set -euo pipefail
source "$(dirname "$0")/stats.sh"
build=${1:-build}
needs "$build" convrt-batch make_bench_log make_bench_vgm measure
work=$build/bench-archive
rounds=${BENCH_ARCHIVE_ROUNDS:-5}
cores=${BENCH_CORES:-0,1}
batch=$(realpath "$build/convrt-batch")
measure=$(realpath "$build/measure")
pin=()
command -v taskset > /dev/null && pin=(taskset -c "$cores")

small=$work/small
tiny=$work/tiny
if [ ! -f "$work/.made" ]; then
  rm -rf "$work"
  mkdir -p "$small" "$tiny" "$work/make"
  "$build/make_bench_log" "$work/make/music.gym" 12000000 music 7
  for size in 3000 4000 5000 6000 7000 8000 9000 10000 11000 12000; do
    "$build/make_bench_vgm" "$work/make/tune-$size.vgz" "$size"
    gzip -dc "$work/make/tune-$size.vgz" > "$work/make/tune-$size.vgm"
  done
  for d in $(seq -w 0 29); do
    mkdir "$small/album-$d"
    # Cut at any byte, as a log is when it is cut short.
    dd if="$work/make/music.gym" bs=4096 skip=$((10#$d * 90)) count=90 status=none |
      split -b 4096 -a 2 -d --additional-suffix=.gym - "$small/album-$d/song-"
    for k in 1 2 3 4 5; do
      size=$(((10#$d + k) % 10 * 1000 + 3000))
      cp "$work/make/tune-$size.vgm" "$small/album-$d/tune-$k.vgm"
      cp "$work/make/tune-$size.vgz" "$small/album-$d/drum-$k.vgz"
    done
  done
  for d in $(seq -w 0 9); do
    mkdir "$tiny/box-$d"
    dd if="$work/make/music.gym" bs=100000 skip=$((10#$d)) count=1 status=none |
      split -b 100 -a 3 -d --additional-suffix=.gym - "$tiny/box-$d/bit-"
  done
  rm -rf "$work/make"
  touch "$work/.made"
fi
small_count=$(find "$small" -type f | wc -l)
tiny_count=$(find "$tiny" -type f | wc -l)

# timed WHAT COMMAND...: one timed run on the two cores; prints wall seconds.
timed() {
  sync
  "${pin[@]}" "$measure" /dev/null /dev/null "$@" 2>> "$work/messages" | cut -d' ' -f1
}
# fresh_copy: the folder gzip works on, as small is, outside the timed run.
fresh_copy() {
  rm -rf "$work/gz"
  cp -r "$small" "$work/gz"
}
run() {
  case $1 in
    gzip) fresh_copy && timed gzip -rk "$work/gz" ;;
    gzip-sync) fresh_copy && timed bash -c 'gzip -rk "$0" && sync' "$work/gz" ;;
    one) rm -rf "$work/one" && timed "$batch" -q -j 1 -r -d "$work/one" "$small" ;;
    two) rm -rf "$work/two" && timed "$batch" -q -j 2 -r -d "$work/two" "$small" ;;
    # Runs after `one` in every round: its outputs are there to be replaced.
    replace) timed "$batch" -q -j 1 -r -d "$work/one" "$small" ;;
    tiny-one) rm -rf "$work/tiny-one" && timed "$batch" -q -j 1 -r -d "$work/tiny-one" "$tiny" ;;
    tiny-two) rm -rf "$work/tiny-two" && timed "$batch" -q -j 2 -r -d "$work/tiny-two" "$tiny" ;;
  esac
}
# `replace` follows `one` wherever the order turns.
programs=(gzip gzip-sync "one replace" two tiny-one tiny-two)

: > "$work/rounds"
: > "$work/messages"
for ((round = 0; round < rounds; round++)); do
  declare -A wall=()
  for ((i = 0; i < ${#programs[@]}; i++)); do
    for program in ${programs[(i + round) % ${#programs[@]}]}; do
      wall[$program]=$(run "$program")
    done
  done
  echo "${wall[gzip]} ${wall[gzip-sync]} ${wall[one]} ${wall[two]} ${wall[replace]} ${wall[tiny-one]}" \
    "${wall[tiny-two]}" >> "$work/rounds"
done
diff -r "$work/one" "$work/two" > /dev/null || { echo "archive: -j 1 and -j 2 wrote different outputs" >&2; exit 1; }
diff -r "$work/tiny-one" "$work/tiny-two" > /dev/null ||
  { echo "archive: -j 1 and -j 2 wrote different outputs of the tiny logs" >&2; exit 1; }
# Columns: gzip, gzip+sync, -j 1, -j 2, replacing, tiny -j 1, tiny -j 2.
column() { awk -v c="$1" '{print $c}' "$work/rounds" | median; }
ratio() { awk -v a="$1" -v b="$2" '{print $a / $b}' "$work/rounds" | "$3"; }
figure() {  # WHAT A B: the median ratio of column A to column B, with its spread
  printf '  %-44s %6.3f (spread %s)\n' "$1" "$(ratio "$2" "$3" median)" "$(ratio "$2" "$3" spread)"
}
printf 'archive of %d small logs (%d bytes) and of %d tiny ones, on cores %s; wall s, medians of %d rounds:\n' \
  "$small_count" "$(find "$small" -type f -exec cat {} + | wc -c)" "$tiny_count" "$cores" "$rounds"
printf '  gzip -rk %.3f   gzip -rk; sync %.3f   -j 1 %.3f   -j 2 %.3f   -j 1 replacing %.3f\n' \
  "$(column 1)" "$(column 2)" "$(column 3)" "$(column 4)" "$(column 5)"
printf '  tiny: -j 1 %.3f   -j 2 %.3f\n' "$(column 6)" "$(column 7)"
figure "-j 1 / gzip -rk" 3 1
figure "-j 1 / (gzip -rk; sync)" 3 2
figure "-j 2 / -j 1" 4 3
figure "-j 1 replacing / gzip -rk" 5 1
figure "tiny: -j 2 / -j 1" 7 6

# The system calls of one -j 1 batch into new outputs, per file: by name,
# the most frequent first.
calls_per_file=-
if command -v strace > /dev/null; then
  rm -rf "$work/traced"
  sync
  strace -f -c -U name,calls -S calls -o "$work/strace" "$batch" -q -j 1 -r -d "$work/traced" "$small" \
    2>> "$work/messages"
  calls=$(awk '$1 == "total" {print $2}' "$work/strace")
  calls_per_file=$(awk -v c="$calls" -v n="$small_count" 'BEGIN{printf "%.2f", c / n}')
  printf '  system calls of -j 1 on small: %d, %s a file (those of at least 0.01 a file):\n   ' "$calls" "$calls_per_file"
  awk -v n="$small_count" 'NR > 2 && $1 !~ /^-/ && $1 != "total" && $2 / n >= 0.01 {printf " %s %.2f", $1, $2 / n}' "$work/strace"
  echo
  rm -rf "$work/traced"
fi

echo "targets:"
target "3,000 small logs: -j 1 / gzip -rk" "$(printf %.2f "$(ratio 3 1 median)")" 1.5
target "3,000 small logs: -j 2 / -j 1, on two cores" "$(printf %.2f "$(ratio 4 3 median)")" 0.6
target "3,000 small logs: -j 1 replacing / gzip -rk" "$(printf %.2f "$(ratio 5 1 median)")" 2.5
target "10,000 tiny logs: -j 2 / -j 1, on two cores" "$(printf %.2f "$(ratio 7 6 median)")" 1 below
target "system calls a file, -j 1" "$calls_per_file" 12
rm -rf "$work/gz" "$work/one" "$work/two" "$work/tiny-one" "$work/tiny-two"
