#!/usr/bin/env bash
# Pictures of streams too big to keep: 2^37 frames of idle markers alone
# (4.4 GB), made on the fly and read by `convrt-dump --svg` from a pipe, as
# `-` and as /dev/stdin; then a dense stream of 15.7 million events from a
# file. Prints the wall time and the picture's size. Then a real-sized song:
# a 4 MB log with the proportions of game music, drawn directly (converted as
# it is read) and from its stream, in turn, BENCH_ROUNDS rounds; prints the
# medians.
set -euo pipefail
source "$(dirname "$0")/stats.sh"
build=${1:-build}
needs "$build" convrt convrt-dump make_bench_log
dump=$build/convrt-dump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

markers=4433230883  # 31 frames each: the first count reaching 2^37 frames

idle_stream() {
  head -c 5 /dev/zero
  head -c "$markers" /dev/zero | tr '\0' '?'  # '?' is 63, the idle marker
}

# 2^20 frames, each moving all five channels to another period and level
# and switching them on or off: 26 bytes and 15 events a frame.
dense_stream() {
  head -c 5 /dev/zero
  LC_ALL=C awk -v frames=1048576 'BEGIN {
    for (f = 0; f < frames; f++) {
      s = sprintf("%c", 32)
      for (c = 1; c <= 5; c++) {
        p = 40 + (f * 37 + c * 101) % 980
        s = s sprintf("%c%c%c%c%c", 124 + 4 * c + int(p / 256), p % 256, c - 1, (f * 7 + c) % 32,
                      62 + 2 * c + 1 - f % 2)
      }
      printf "%s", s
    }
  }'
}

TIMEFORMAT=%R
status=0
# Prints what was drawn, in how long, and the picture's size; or the failure.
measure() {  # what, picture, command...
  local what=$1 svg=$2 seconds
  shift 2
  rm -f "$svg"
  if seconds=$({ time "$@" 2>&3; } 3>&2 2>&1); then
    printf '%-44s %7.2f s %9d bytes\n' "$what" "$seconds" "$(stat -c %s "$svg")"
  else
    printf '%-44s failed\n' "$what"
    status=1
  fi
}

draw_idle() { idle_stream | "$dump" --svg "$work/idle.svg" "$1"; }
for input in - /dev/stdin; do
  measure "2^37 idle frames from a pipe, as $input" "$work/idle.svg" draw_idle "$input"
done

dense_stream > "$work/dense.bin"
measure "dense: $(($(stat -c %s "$work/dense.bin") / 1000000)) MB, 2^20 frames, 15.7M events" \
  "$work/dense.svg" "$dump" --svg "$work/dense.svg" "$work/dense.bin"
rounds=${BENCH_ROUNDS:-11}
"$build/make_bench_log" "$work/song.gym" 4000000 music >/dev/null
convrt=$(realpath "$build/convrt")
printf 'song.gym\nsong.bin\n' | (cd "$work" && "$convrt" >/dev/null)
log_times=()
stream_times=()
for ((round = 0; round < rounds; round++)); do
  log_times+=("$({ time "$dump" --svg "$work/log.svg" "$work/song.gym" 2>/dev/null; } 2>&1)")
  stream_times+=("$({ time "$dump" --svg "$work/stream.svg" "$work/song.bin"; } 2>&1)")
done
printf '%-44s %7.3f s %9d bytes (median of %d)\n' "4 MB music log, drawn directly" "$(printf '%s\n' "${log_times[@]}" | median)" \
  "$(stat -c %s "$work/log.svg")" "$rounds"
printf '%-44s %7.3f s %9d bytes (median of %d)\n' "its stream, $(($(stat -c %s "$work/song.bin") / 1000)) kB" \
  "$(printf '%s\n' "${stream_times[@]}" | median)" "$(stat -c %s "$work/stream.svg")" "$rounds"
exit $status
