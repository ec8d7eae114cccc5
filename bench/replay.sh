#!/usr/bin/env bash
# convrt-dump --replay and --wav beside their targets, in paired, interleaved
# rounds (each ratio taken within one round; the median printed with its
# spread, lowest to highest):
# - --replay of the stream of the 100 MB music log beside converting that
#   log (convrt-batch);
# - --wav of a 3-minute song with a DAC stream (the example tune's VGM many
#   times over, as the VGZ of vgm.sh) beside the song's own length, on one
#   core, with the peak memory of --wav of that VGZ.
#   BENCH_ROUNDS=n  rounds (default 5)
set -euo pipefail
source "$(dirname "$0")/stats.sh"
build=${1:-build}
needs "$build" convrt-dump convrt-batch make_bench_log make_bench_vgm measure
dump=$(realpath "$build/convrt-dump")
batch=$(realpath "$build/convrt-batch")
measure=$build/measure
rounds=${BENCH_ROUNDS:-5}
work=$build/bench-data/replay
mkdir -p "$work"
: > "$work/targets"

log=$build/bench-data/music-100MB.gym
[ -f "$log" ] || "$build/make_bench_log" "$log" 100000000 music
"$batch" -o "$work/music.bin" "$log"
: > "$work/rounds"
for _ in $(seq "$rounds"); do
  read -r convert_s _ < <("$measure" /dev/null /dev/null "$batch" -o "$work/again.bin" "$log")
  read -r replay_s peak < <("$measure" /dev/null /dev/null "$dump" --replay "$work/music.bin" -o "$work/music.vgm")
  echo "$replay_s $convert_s $peak" >> "$work/rounds"
done
ratio=$(awk '{print $1 / $2}' "$work/rounds" | median)
printf 'music log %d bytes -> stream %d bytes -> replay %d bytes: --replay %.3f s, convrt-batch %.3f s, / convert %.2f (%s), peak %d KiB\n' \
  "$(stat -c %s "$log")" "$(stat -c %s "$work/music.bin")" "$(stat -c %s "$work/music.vgm")" \
  "$(awk '{print $1}' "$work/rounds" | median)" "$(awk '{print $2}' "$work/rounds" | median)" "$ratio" \
  "$(awk '{print $1 / $2}' "$work/rounds" | spread)" "$(awk '{print $3}' "$work/rounds" | sort -g | tail -1)"
target "music log: --replay of its stream / converting the log" "$(printf %.2f "$ratio")" 1 >> "$work/targets"

# Three minutes of the tune: its VGM bytes a frame measured on a shorter one.
"$build/make_bench_vgm" "$work/probe.vgz" 200000
probe_frames=$("$dump" --summary "$work/probe.vgz" | sed -n 's/^log *\([0-9]*\) frame ends.*/\1/p')
probe_bytes=$(zcat "$work/probe.vgz" | wc -c)
"$build/make_bench_vgm" "$work/song.vgz" $(( 10800 * probe_bytes / probe_frames * 21 / 20 ))
frames=$("$dump" --summary "$work/song.vgz" | sed -n 's/^log *\([0-9]*\) frame ends.*/\1/p')
: > "$work/rounds"
for _ in $(seq "$rounds"); do
  read -r wav_s peak < <("$measure" /dev/null /dev/null taskset -c 0 "$dump" --wav "$work/song.vgz" -o "$work/song.wav")
  read -r kept_s _ < <("$measure" /dev/null /dev/null taskset -c 0 "$dump" --wav --kept "$work/song.vgz" -o "$work/kept.wav")
  echo "$wav_s $kept_s $peak" >> "$work/rounds"
done
song_s=$(awk -v f="$frames" 'BEGIN{print f / 60}')
wav_med=$(awk '{print $1}' "$work/rounds" | median)
kept_med=$(awk '{print $2}' "$work/rounds" | median)
printf 'song %d frames (%.1f s), VGZ %d bytes: --wav %.3f s (%.0f x real time), --wav --kept %.3f s (%.0f x), peak %d KiB\n' \
  "$frames" "$song_s" "$(stat -c %s "$work/song.vgz")" "$wav_med" "$(awk -v s="$song_s" -v w="$wav_med" 'BEGIN{print s / w}')" \
  "$kept_med" "$(awk -v s="$song_s" -v w="$kept_med" 'BEGIN{print s / w}')" "$(awk '{print $3}' "$work/rounds" | sort -g | tail -1)"
target "3-minute song: --wav seconds per second of song, one core" \
  "$(awk -v s="$song_s" -v w="$wav_med" 'BEGIN{printf "%.4f", w / s}')" 0.02 >> "$work/targets"
target "3-minute song: --wav --kept seconds per second of song" \
  "$(awk -v s="$song_s" -v w="$kept_med" 'BEGIN{printf "%.4f", w / s}')" 0.02 >> "$work/targets"
cat "$work/targets"
