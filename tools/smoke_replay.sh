#!/usr/bin/env bash
# Smoke run of the replay: every log in the FOLDERs (by default the shared
# corpus and VGM logs beside the checkout, or beside its folder) through `convrt-dump --replay`, whose VGM convrt-batch
# must convert back to the log's own stream byte for byte, and through
# `convrt-dump --wav`, whose WAV must last as long as the log and not be
# silent. Prints one line a file; exits 1 if any file fails.
set -uo pipefail
build=${BUILD:-build}
if [ $# -eq 0 ]; then
  for shared in ../shared ../../shared; do
    [ -d "$shared/corpus" ] && { set -- "$shared/corpus" "$shared/vgm"; break; }
  done
  [ $# -gt 0 ] || { echo "usage: smoke_replay.sh [FOLDER...] (no ../shared here)" >&2; exit 2; }
fi
for program in convrt-dump convrt-batch; do
  [ -x "$build/$program" ] || { echo "smoke_replay.sh: $build/$program is not built" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED   $1: $2"
  failed=1
}
for folder in "$@"; do
  for log in "$folder"/*.gym "$folder"/*.vgm "$folder"/*.vgz; do
    [ -e "$log" ] || continue
    if ! "$build/convrt-batch" -o "$work/stream.bin" "$log" 2>"$work/err"; then
      fail "$log" "convrt-batch: $(cat "$work/err")"
      continue
    fi
    if ! "$build/convrt-dump" --replay "$log" -o "$work/replay.vgm" 2>"$work/err"; then
      fail "$log" "--replay: $(cat "$work/err")"
      continue
    fi
    if grep -q 'warning: offset' "$work/err"; then
      fail "$log" "--replay: $(cat "$work/err")"
      continue
    fi
    "$build/convrt-batch" -o "$work/back.bin" "$work/replay.vgm" 2>"$work/err"
    if ! cmp -s "$work/stream.bin" "$work/back.bin"; then
      fail "$log" "the replay converts to another stream ($(cmp "$work/stream.bin" "$work/back.bin" 2>&1))"
      continue
    fi
    if ! "$build/convrt-dump" --wav "$log" -o "$work/sound.wav" 2>"$work/err"; then
      fail "$log" "--wav: $(cat "$work/err")"
      continue
    fi
    frames=$("$build/convrt-dump" --summary "$log" 2>/dev/null | sed -n 's/^log *\([0-9]*\) frame ends.*/\1/p')
    verdict=$(python3 - "$work/sound.wav" "$frames" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
frames = int(sys.argv[2])
want = frames * 735 * 4
if data[:4] != b'RIFF' or data[36:40] != b'data':
    print('not a WAV'); sys.exit()
size = struct.unpack_from('<I', data, 40)[0]
if size != want or len(data) != 44 + want:
    print(f'{size} bytes of sound, not the {want} of {frames} frames'); sys.exit()
peak = max(abs(v) for v in struct.unpack_from(f'<{size // 2}h', data, 44)) if size else 0
print('ok' if peak > 0 else 'silent', peak)
PY
)
    case $verdict in
      ok*) echo "ok       $log: $(stat -c %s "$work/stream.bin") stream bytes, $frames frames, peak ${verdict#ok }" ;;
      *) fail "$log" "--wav: $verdict" ;;
    esac
  done
done
exit $failed
