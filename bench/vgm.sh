#!/usr/bin/env bash
# A VGZ of about 10 MB of VGM (the example tune many times over, its drum
# played through a DAC stream) turned into GYM commands by convrt-dump:
# median wall time of five runs, peak memory, and the sizes in and out.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/make_bench_vgm" "$work/bench.vgz" 10000000
times=()
rss=0
for _ in 1 2 3 4 5; do
  read -r seconds peak < <("$build/measure" /dev/null /dev/null "$build/convrt-dump" --raw-log "$work/bench.vgz" "$work/bench.gym")
  times+=("$seconds")
  [ "$peak" -gt "$rss" ] && rss=$peak
done
median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 3p)
printf 'vgz %d bytes (10 MB of VGM) -> %d bytes of GYM: %.3f s (median of 5), peak %d KiB\n' \
  "$(stat -c %s "$work/bench.vgz")" "$(stat -c %s "$work/bench.gym")" "$median" "$rss"
