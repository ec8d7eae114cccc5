#!/usr/bin/env bash
# convrt-batch on a batch of about 300 logs: the example tune's GYM and VGZ and
# generated music logs of 1 to 5 MB. Three runs a round, interleaved: -j 1,
# -j 2, and the two steps it replaces (convrt-dump --raw-log, then convrt, on
# each file); all on the same two cores (taskset), so that "-j 2 on two cores"
# is what is measured. Each ratio is taken within one round; the median of the
# rounds is printed with its spread (lowest to highest).
#   BENCH_ROUNDS=n         rounds (default 11)
#   BENCH_LOG_DIR=FOLDER   adds a folder of real logs to the batch
#   BENCH_CORES=a,b        the two cores (default 0,1)
set -euo pipefail
source "$(dirname "$0")/stats.sh"
build=${1:-build}
needs "$build" convrt convrt-batch convrt-dump make_bench_log measure
work=$build/bench-batch
rounds=${BENCH_ROUNDS:-11}
cores=${BENCH_CORES:-0,1}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work/logs"

if [ ! -f "$work/logs/.made" ]; then
  for i in $(seq 1 100); do
    "$build/make_bench_log" "$work/logs/music-$i.gym" $((1000000 * (1 + i % 5))) music "$i"
    cp "$source_dir/examples/tune.gym" "$work/logs/tune-gym-$i.gym"
    cp "$source_dir/examples/tune.vgz" "$work/logs/tune-vgz-$i.vgz"
  done
  touch "$work/logs/.made"
fi
folders=("$work/logs")
[ -n "${BENCH_LOG_DIR:-}" ] && folders+=("$BENCH_LOG_DIR")

# The same files convrt-batch -r finds, for the two steps.
find "${folders[@]}" -type f \( -iname '*.gym' -o -iname '*.gymx' -o -iname '*.vgm' -o -iname '*.vgz' \) \
  -print0 > "$work/files"
count=$(tr -cd '\0' < "$work/files" | wc -c)
bytes=$(xargs -0 cat < "$work/files" | wc -c)
cat > "$work/two-steps.sh" <<SCRIPT
while IFS= read -r -d '' f; do
  "$build/convrt-dump" --raw-log "\$f" "$work/x.gym" 2> /dev/null
  printf '%s\n%s\n' "$work/x.gym" "$work/x.bin" | "$build/convrt" > /dev/null
done < "$work/files"
SCRIPT

pin=()
command -v taskset > /dev/null && pin=(taskset -c "$cores")

: > "$work/rounds"
rss=0
batch() {  # JOBS OUT: prints seconds and peak KiB
  rm -rf "$2"
  "${pin[@]}" "$build/measure" /dev/null /dev/null "$build/convrt-batch" -q -j "$1" -r -d "$2" "${folders[@]}" \
    2> /dev/null
}
for round in $(seq "$rounds"); do
  # Which of the two goes first alternates, so that neither always meets a
  # cache the other has warmed.
  if [ $((round % 2)) = 1 ]; then
    read -r one_s one_rss _ < <(batch 1 "$work/out1")
    read -r two_s _ < <(batch 2 "$work/out2")
  else
    read -r two_s _ < <(batch 2 "$work/out2")
    read -r one_s one_rss _ < <(batch 1 "$work/out1")
  fi
  read -r steps_s _ < <("${pin[@]}" "$build/measure" /dev/null /dev/null bash "$work/two-steps.sh")
  [ "$one_rss" -gt "$rss" ] && rss=$one_rss
  echo "$one_s $two_s $steps_s" >> "$work/rounds"
done
diff -r "$work/out1" "$work/out2" > /dev/null || { echo "batch: -j 1 and -j 2 wrote different outputs" >&2; exit 1; }

printf 'batch of %d logs, %d bytes, on cores %s\n' "$count" "$bytes" "$cores"
printf '  -j 1 %.3f s   -j 2 %.3f s   two steps %.3f s   (medians of %d rounds; -j 1 peak %d KiB)\n' \
  "$(awk '{print $1}' "$work/rounds" | median)" "$(awk '{print $2}' "$work/rounds" | median)" \
  "$(awk '{print $3}' "$work/rounds" | median)" "$rounds" "$rss"
printf '  -j 2 / -j 1       %.3f (spread %s; the aim: at most %.3f)\n' \
  "$(awk '{print $2 / $1}' "$work/rounds" | median)" "$(awk '{print $2 / $1}' "$work/rounds" | spread)" \
  "$(awk 'BEGIN{print 1 / 1.8}')"
printf '  -j 1 / two steps  %.3f (spread %s; the aim: below 1)\n' \
  "$(awk '{print $1 / $3}' "$work/rounds" | median)" "$(awk '{print $1 / $3}' "$work/rounds" | spread)"
rm -rf "$work/out1" "$work/out2" "$work/x.gym" "$work/x.bin"
