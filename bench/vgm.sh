#!/usr/bin/env bash
# `convrt-dump --raw-log` on VGM beside copies of what it reads or writes,
# in paired, interleaved rounds: each ratio is taken within one round, and
# the median of the rounds is printed with its spread (lowest to highest).
# - A VGZ of about 10 MB of VGM (the example tune many times over, its drum
#   played through a DAC stream) beside `zcat VGZ > file`; instructions per
#   GYM byte written come from valgrind.
# - With BENCH_VGM_DIR=DIR, every .vgm and .vgz in DIR, one process each with
#   --loops 3, beside a shell loop that copies each one's GYM result (made
#   beforehand) with `cat`. Outputs and copies go to the same disk, each into
#   a new file: those of the round before are removed outside the timed run.
#   BENCH_ROUNDS=n  rounds (default 11)
# Then each figure beside its target.
set -euo pipefail
source "$(dirname "$0")/stats.sh"
build=${1:-build}
needs "$build" convrt-dump make_bench_vgm measure
dump=$(realpath "$build/convrt-dump")
measure=$build/measure
rounds=${BENCH_ROUNDS:-11}
work=$build/bench-data/vgm
rm -rf "$work"
mkdir -p "$work/out" "$work/copy" "$work/results"
: > "$work/targets"

"$build/make_bench_vgm" "$work/bench.vgz" 10000000
: > "$work/rounds"
rss=0
for _ in $(seq "$rounds"); do
  rm -f "$work/bench.gym" "$work/copy/bench.vgm"
  read -r dump_s peak _ < <("$measure" /dev/null /dev/null "$dump" --raw-log "$work/bench.vgz" "$work/bench.gym")
  read -r zcat_s _ < <("$measure" "$work/bench.vgz" "$work/copy/bench.vgm" zcat)
  [ "$peak" -gt "$rss" ] && rss=$peak
  echo "$dump_s $zcat_s" >> "$work/rounds"
done
ratio=$(awk '{print $1 / $2}' "$work/rounds" | median)
gym_bytes=$(stat -c %s "$work/bench.gym")
printf 'vgz %d bytes (%d of VGM) -> %d bytes of GYM: %.3f s, zcat %.3f s, / zcat %.2f (%s), peak %d KiB\n' \
  "$(stat -c %s "$work/bench.vgz")" "$(stat -c %s "$work/copy/bench.vgm")" "$gym_bytes" \
  "$(awk '{print $1}' "$work/rounds" | median)" "$(awk '{print $2}' "$work/rounds" | median)" "$ratio" \
  "$(awk '{print $1 / $2}' "$work/rounds" | spread)" "$rss"
target "bench VGZ: --raw-log wall time / zcat > file" "$(printf %.2f "$ratio")" 8 >> "$work/targets"
if command -v valgrind >/dev/null; then
  refs=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$dump" --raw-log "$work/bench.vgz" \
    "$work/bench.gym" 2>&1 >/dev/null | sed -n 's/.*refs: *//p' | tr -d ,)
  target "bench VGZ: instructions per GYM byte written" "$(awk "BEGIN{printf \"%.2f\", $refs / $gym_bytes}")" 30
fi >> "$work/targets"

if [ -n "${BENCH_VGM_DIR:-}" ]; then
  shopt -s nullglob
  logs=("$BENCH_VGM_DIR"/*.vgm "$BENCH_VGM_DIR"/*.vgz)
  for log in "${logs[@]}"; do
    "$dump" --raw-log --loops 3 "$log" "$work/results/${log##*/}.gym" 2>/dev/null
  done
  results=("$work/results"/*.gym)
  # ${f##*/} rather than basename: no process in either loop but the one measured.
  convert='for f; do "$0" --raw-log --loops 3 "$f" "'$work/out'/${f##*/}.gym" 2>/dev/null; done'
  copy='for f; do cat "$f" > "'$work/copy'/${f##*/}"; done'
  : > "$work/rounds"
  for _ in $(seq "$rounds"); do
    rm -f "$work/out"/* "$work/copy"/*
    read -r dump_s _ < <("$measure" /dev/null /dev/null bash -c "$convert" "$dump" "${logs[@]}")
    read -r cat_s _ < <("$measure" /dev/null /dev/null bash -c "$copy" cat "${results[@]}")
    echo "$dump_s $cat_s" >> "$work/rounds"
  done
  ratio=$(awk '{print $1 / $2}' "$work/rounds" | median)
  printf '%d VGMs of %s, --loops 3 -> %d bytes of GYM: %.3f s, cat of the results %.3f s, / cat %.2f (%s)\n' \
    "${#logs[@]}" "$BENCH_VGM_DIR" "$(cat "${results[@]}" | wc -c)" "$(awk '{print $1}' "$work/rounds" | median)" \
    "$(awk '{print $2}' "$work/rounds" | median)" "$ratio" "$(awk '{print $1 / $2}' "$work/rounds" | spread)"
  target "${#logs[@]} VGMs, --loops 3: wall time / cat of their results" "$(printf %.2f "$ratio")" 2.5 >> "$work/targets"
fi
echo "(medians of $rounds rounds) targets:"
cat "$work/targets"
rm -rf "$work"
