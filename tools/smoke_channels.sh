#!/usr/bin/env bash
# Smoke run of convrt-batch --channels on every log in the FOLDERs: for the
# lists 1,2,3,4,6 and 6,5,4,3,2, the stream must be the converter's stream of
# the log's raw commands (convrt-dump --raw-log) with their writes moved by
# this script's own rule; with no option, and with 1,2,3,4,5, it must be the
# bytes the baseline's convrt-batch writes. Prints one line a log and exits 1
# if any check fails.
#   tools/smoke_channels.sh [-b BUILD] [-B BASELINE_BUILD] FOLDER...
set -uo pipefail
build=build
baseline=/work/baseline/build
while getopts b:B: option; do
  case $option in
    b) build=$OPTARG ;;
    B) baseline=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: smoke_channels.sh [-b BUILD] [-B BASELINE_BUILD] FOLDER..." >&2; exit 2; }
for program in "$build/convrt" "$build/convrt-dump" "$build/convrt-batch" "$baseline/convrt-batch"; do
  [ -x "$program" ] || { echo "smoke_channels.sh: $program is not built" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The rule, written apart from the product: GYM commands in, moved out.
cat >"$work/move.py" <<'PYTHON'
import sys

def move(log, order):
    place = {channel: i + 1 for i, channel in enumerate(order)}  # 1-6 to 1-5
    out = bytearray()
    at = 0
    if log[:1] == b'G':
        out += log[:256]
        at = min(256, len(log))
    while at < len(log):
        code = log[at]
        if code == 3:
            out += log[at:at + 2]
            at += 2
            continue
        if code not in (1, 2):
            out.append(code)
            at += 1
            continue
        if len(log) - at < 3:
            out += log[at:]  # cut by the end: nothing converts it
            break
        port, reg, value = code - 1, log[at + 1], log[at + 2]
        at += 3
        if reg == 0x28:
            if port == 0 and value & 7 != 7:
                channel = [1, 2, 3, 4, 4, 5, 6][value & 7]
                to = place.get(channel)
                field = 7 if to is None else (to - 1 if to <= 3 else to)
                value = value & 0xF8 | field
        elif reg & 3 != 3 and (0x30 <= reg <= 0xA6 or 0xB0 <= reg <= 0xB6):
            to = place.get(3 * port + (reg & 3) + 1)
            if to is None:
                continue
            port = 0 if to <= 3 else 1
            reg = reg & 0xFC | (to - 1) % 3
        out += bytes((port + 1, reg, value))
    return bytes(out)

order = [int(c) for c in sys.argv[1].split(',')]
with open(sys.argv[2], 'rb') as f:
    log = f.read()
with open(sys.argv[3], 'wb') as f:
    f.write(move(log, order))
PYTHON

failed=0
checked=0
for folder in "$@"; do
  for log in "$folder"/*; do
    case "${log,,}" in
      *.gym | *.gymx | *.vgm | *.vgz) ;;
      *) continue ;;
    esac
    checked=$((checked + 1))
    faults=()
    if ! "$build/convrt-dump" --raw-log "$log" "$work/raw.gym" 2>/dev/null; then
      echo "REFUSED  $log"
      failed=1
      continue
    fi
    for list in 1,2,3,4,6 6,5,4,3,2; do
      python3 "$work/move.py" "$list" "$work/raw.gym" "$work/moved.gym"
      printf '%s\n%s\n' "$work/moved.gym" "$work/expected.bin" | "$build/convrt" >/dev/null 2>&1
      "$build/convrt-batch" -q --channels "$list" -o "$work/got.bin" "$log" 2>/dev/null
      cmp -s "$work/got.bin" "$work/expected.bin" || faults+=("--channels $list breaks the rule")
    done
    "$baseline/convrt-batch" -q -o "$work/today.bin" "$log" 2>/dev/null
    "$build/convrt-batch" -q -o "$work/plain.bin" "$log" 2>/dev/null
    "$build/convrt-batch" -q --channels 1,2,3,4,5 -o "$work/default.bin" "$log" 2>/dev/null
    cmp -s "$work/plain.bin" "$work/today.bin" || faults+=("no option: not today's bytes")
    cmp -s "$work/default.bin" "$work/today.bin" || faults+=("1,2,3,4,5: not today's bytes")
    if [ ${#faults[@]} -gt 0 ]; then
      echo "FAILED   $log: $(IFS=';'; echo "${faults[*]}")"
      failed=1
    else
      echo "ok       $log"
    fi
  done
done
echo "$checked logs checked"
exit $failed
