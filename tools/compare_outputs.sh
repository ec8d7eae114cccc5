#!/usr/bin/env bash
# Runs every program of two builds on the same inputs and compares every
# output byte, standard error and exit status, so that a change meant to
# keep behaviour can show that it does.
#
#   tools/compare_outputs.sh [-s SHARED] [-k] OLD NEW
#
# OLD and NEW are each a build folder holding convrt, convrt-dump and
# convrt-batch, or a git revision of this checkout, whose programs are then
# built in a temporary worktree. SHARED holds corpus/ (GYM logs) and vgm/
# (VGM logs); by default the first ../shared found beside the checkout or
# above it. -k keeps the work folder and says where it is.
#
# The inputs: the corpus and the example tune through all three programs;
# the VGMs through `convrt-dump --raw-log` with --loops 0 and 3, then the
# converter, and through convrt-batch; the stream and log listings,
# summaries, checks and pictures; convrt-batch -v on files and on a folder;
# and the refusals of hostile logs (cut, junk, broken headers and gzip data,
# a loop past the end, limits, an empty file, a folder, a missing file).
# Prints one line per difference and a summary; exits 0 when the two builds
# agree on everything, 1 on any difference, 2 on a usage error.
set -uo pipefail

usage() {
  echo "usage: compare_outputs.sh [-s SHARED] [-k] OLD NEW" >&2
  exit 2
}

repo=$(cd "$(dirname "$0")/.." && pwd)
shared=
keep=0
while getopts "s:k" opt; do
  case $opt in
    s) shared=$OPTARG ;;
    k) keep=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || usage

if [ -z "$shared" ]; then
  for candidate in "$repo/../shared" "$repo/../../shared" "$repo/../../../shared"; do
    if [ -d "$candidate/corpus" ]; then
      shared=$candidate
      break
    fi
  done
fi
if [ -z "$shared" ] || [ ! -d "$shared/corpus" ] || [ ! -d "$shared/vgm" ]; then
  echo "compare_outputs: no shared folder with corpus/ and vgm/ (give one with -s)" >&2
  exit 2
fi
shared=$(cd "$shared" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_outputs.XXXXXX")
cleanup() {
  local tree
  for tree in "$work"/*-source; do
    [ -d "$tree" ] && git -C "$repo" worktree remove --force "$tree" >/dev/null 2>&1
  done
  if [ "$keep" = 1 ]; then
    echo "compare_outputs: work kept in $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

programs=(convrt convrt-dump convrt-batch)

# Prints the folder holding the programs of $1 (a build folder or a
# revision, built here under the name $2).
programs_of() {
  local what=$1 name=$2
  if [ -d "$what" ]; then
    local program
    for program in "${programs[@]}"; do
      if [ ! -x "$what/$program" ]; then
        echo "compare_outputs: $what has no $program" >&2
        return 1
      fi
    done
    (cd "$what" && pwd)
    return 0
  fi
  local commit
  if ! commit=$(git -C "$repo" rev-parse --verify --quiet "$what^{commit}"); then
    echo "compare_outputs: $what is neither a build folder nor a revision" >&2
    return 1
  fi
  local tree="$work/$name-source"
  git -C "$repo" worktree add --detach "$tree" "$commit" >/dev/null 2>&1 || return 1
  echo "compare_outputs: building $what ($commit) in $tree" >&2
  # The build lies outside the worktree, so that -k keeps it.
  if ! { cmake -S "$tree" -B "$work/$name-build" -DCMAKE_BUILD_TYPE=Release -DCONVRT_TESTS=OFF &&
    cmake --build "$work/$name-build" -j "${JOBS:-4}" --target "${programs[@]}"; } >"$work/$name-build.log" 2>&1; then
    echo "compare_outputs: building $what failed; see $work/$name-build.log (use -k)" >&2
    return 1
  fi
  echo "$work/$name-build"
}

old=$(programs_of "$1" old) || exit 2
new=$(programs_of "$2" new) || exit 2

# --- Inputs, made once and copied into each side's folder, so that every
# name a program prints is the same relative name on both sides.

inputs="$work/inputs"
mkdir -p "$inputs/corpus" "$inputs/vgm" "$inputs/example" "$inputs/hostile"
cp "$shared"/corpus/*.gym "$inputs/corpus/"
cp "$shared"/vgm/*.vgm "$inputs/vgm/"
cp "$repo"/examples/tune.gym "$repo"/examples/tune.vgz "$inputs/example/"
chmod -R u+w "$inputs"
# The example tune behind a 428-byte GYMX header (commands not packed).
{ printf 'GYMX'; head -c 424 /dev/zero; cat "$repo/examples/tune.gym"; } >"$inputs/example/tune_gymx.gym"

# Writes the 32-bit little-endian value $3 at offset $2 of file $1.
put32() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $(($3 >> 8 & 255)) \
    $(($3 >> 16 & 255)) $(($3 >> 24 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

hostile="$inputs/hostile"
vgm_model="$inputs/vgm/golf.vgm"
: >"$hostile/empty.gym"
mkdir "$hostile/folder.gym"
# GYM commands cut off: a register write without its value, a lone command byte.
printf '\x01\x28\xf0\x00\x01\x28' >"$hostile/cut_write.gym"
printf '\x00\x00\x02' >"$hostile/cut_command.gym"
# Junk: every byte value, then a pseudo-random kilobyte.
awk 'BEGIN { for (i = 0; i < 256; ++i) printf "%c", i; s = 1;
  for (i = 0; i < 1024; ++i) { s = (s * 1103515245 + 12345) % 2147483648; printf "%c", int(s / 65536) % 256 } }' \
  </dev/null >"$hostile/junk.gym"
LC_ALL=C awk 'BEGIN { printf "Vgm junk, not a header" }' </dev/null >"$hostile/junk_header.vgm"
# A VGM cut in its header, and one cut in the middle of its commands.
head -c 40 "$vgm_model" >"$hostile/cut_header.vgm"
head -c 1001 "$vgm_model" >"$hostile/cut_commands.vgm"
# A data offset far past the end.
cp "$vgm_model" "$hostile/data_past_end.vgm"
put32 "$hostile/data_past_end.vgm" 52 $((0x7ffffff0))
# A loop point far past the end, with a loop of many samples.
cp "$vgm_model" "$hostile/loop_past_end.vgm"
put32 "$hostile/loop_past_end.vgm" 28 $((0x7ffffff0))
put32 "$hostile/loop_past_end.vgm" 32 $((0x7ffffff0))
# An undefined command byte right at the commands' start.
cp "$vgm_model" "$hostile/undefined_command.vgm"
printf '\x01' | dd of="$hostile/undefined_command.vgm" bs=1 seek=128 conv=notrunc status=none
# No YM2612 clock.
cp "$vgm_model" "$hostile/no_clock.vgm"
put32 "$hostile/no_clock.vgm" 44 0
# Gzip data cut short, and gzip data with a flipped byte in the middle.
size=$(stat -c %s "$repo/examples/tune.vgz")
head -c $((size - 5)) "$repo/examples/tune.vgz" >"$hostile/cut_trailer.vgz"
head -c $((size / 2)) "$repo/examples/tune.vgz" >"$hostile/cut_half.vgz"
cp "$repo/examples/tune.vgz" "$hostile/flipped.vgz"
printf '\x55' | dd of="$hostile/flipped.vgz" bs=1 seek=$((size / 2)) conv=notrunc status=none
# A GYMX header cut short.
printf 'GYMX' >"$hostile/cut_gymx.gym"
head -c 100 /dev/zero >>"$hostile/cut_gymx.gym"
# A stream cut in an event, and one whose preamble is wrong.
printf '\0\0\0\0\0\x20\x82' >"$hostile/cut_event.bin"
printf '\0\0\0\1\0\x20' >"$hostile/bad_preamble.bin"

# --- The cases. Each runs in its side's folder; its standard output,
# standard error and exit status are kept in out/NAME.stdout, .stderr and
# .status, and the files it writes go into out/ under names starting with
# NAME.

# run NAME STDIN COMMAND...: runs COMMAND with STDIN (a file, or - for none).
run() {
  local name=$1 input=$2
  shift 2
  if [ "$input" = - ]; then input=/dev/null; fi
  "$@" <"$input" >"out/$name.stdout" 2>"out/$name.stderr"
  echo $? >"out/$name.status"
}

# convrt_case NAME IN OUT: the converter with its two answers piped.
convrt_case() {
  printf '%s\n%s\n' "$2" "$3" >"answers/$1"
  run "$1" "answers/$1" bin/convrt
}

base() {
  local name=${1##*/}
  echo "${name%.*}"
}

snapshot() {
  local side=$1 build=$2
  mkdir -p "$work/$side"
  cd "$work/$side" || exit 2
  cp -R "$inputs" in
  mkdir -p bin out answers
  local program
  for program in "${programs[@]}"; do ln -s "$build/$program" "bin/$program"; done
  export LC_ALL=C TMPDIR="$work/$side/out"

  local log name
  # The corpus and the example tune through the converter, the batch
  # converter, the listings, summaries, checks and pictures.
  for log in in/corpus/*.gym in/example/tune.gym in/example/tune_gymx.gym in/example/tune.vgz; do
    name=$(base "$log")-${log##*.}
    convrt_case "convrt-$name" "$log" "out/convrt-$name.bin"
    run "batch-$name" - bin/convrt-batch -v -o "out/batch-$name.bin" "$log"
    run "dump-log-$name" - bin/convrt-dump --log "$log"
    run "dump-summary-log-$name" - bin/convrt-dump --summary "$log"
    run "dump-svg-log-$name" - bin/convrt-dump --svg "out/dump-svg-log-$name.svg" "$log"
    if [ -f "out/convrt-$name.bin" ]; then
      run "dump-list-$name" - bin/convrt-dump "out/convrt-$name.bin"
      run "dump-summary-$name" - bin/convrt-dump --summary "out/convrt-$name.bin"
      run "dump-check-$name" - bin/convrt-dump --check "out/convrt-$name.bin"
      run "dump-svg-$name" - bin/convrt-dump --svg "out/dump-svg-$name.svg" "out/convrt-$name.bin"
    fi
  done
  run raw-log-tune-vgz - bin/convrt-dump --raw-log in/example/tune.vgz out/raw-log-tune-vgz.gym
  # Pictures at other sizes and of parts of a song, from a pipe too.
  run svg-small - bin/convrt-dump --width 200 --height 200 --svg out/svg-small.svg in/example/tune.vgz
  run svg-large - bin/convrt-dump --width 20000 --height 10000 --svg out/svg-large.svg in/corpus/sonic.gym
  run svg-part - bin/convrt-dump --from 0:06 --to 12 --svg out/svg-part.svg in/vgm/sad_polka.vgm
  run svg-part-stream - bin/convrt-dump --from 1.5 --to 0:30.25 --svg out/svg-part-stream.svg out/convrt-Casino_Funk_Zone-gym.bin
  run svg-pipe in/corpus/Icecap.gym bin/convrt-dump --svg out/svg-pipe.svg -
  run summary-pipe in/example/tune.vgz bin/convrt-dump --summary -

  # The VGMs: GYM commands with --loops 0 and 3, each converted; the batch
  # converter in one step; the listings, summaries and pictures.
  local loops
  for log in in/vgm/*.vgm; do
    name=$(base "$log")
    for loops in 0 3; do
      run "raw-$name-l$loops" - bin/convrt-dump --raw-log --loops "$loops" "$log" "out/raw-$name-l$loops.gym"
      if [ -f "out/raw-$name-l$loops.gym" ]; then
        convrt_case "convrt-$name-l$loops" "out/raw-$name-l$loops.gym" "out/convrt-$name-l$loops.bin"
      fi
      run "batch-$name-l$loops" - bin/convrt-batch -v --loops "$loops" -o "out/batch-$name-l$loops.bin" "$log"
      run "dump-summary-$name-l$loops" - bin/convrt-dump --summary --loops "$loops" "$log"
    done
    run "dump-log-$name" - bin/convrt-dump --log "$log"
    run "dump-svg-$name" - bin/convrt-dump --svg "out/dump-svg-$name.svg" "$log"
    if [ -f "out/convrt-$name-l3.bin" ]; then
      run "dump-list-$name-l3" - bin/convrt-dump "out/convrt-$name-l3.bin"
    fi
  done
  # A VGM given to the converter as it is.
  convrt_case convrt-vgm-as-is in/vgm/golf.vgm out/convrt-vgm-as-is.bin

  # The batch converter on folders: trees mirrored, -v, one job and many.
  run batch-tree-j1 - bin/convrt-batch -v -r -j 1 -d out/batch-tree-j1 in/corpus in/vgm
  run batch-tree-j8 - bin/convrt-batch -v -r -j 8 -d out/batch-tree-j8 in/vgm in/hostile in/example/tune.vgz
  run batch-tree-quiet - bin/convrt-batch -q -r -d out/batch-tree-quiet in/hostile
  run batch-tree-again - bin/convrt-batch -v -n -r -j 1 -d out/batch-tree-j1 in/corpus
  run batch-stdout - bin/convrt-batch -o - in/example/tune.vgz
  run batch-stdin in/example/tune.vgz bin/convrt-batch -v -o out/batch-stdin.bin -

  # Hostile logs through every reader, and refusals of arguments.
  local refused
  for log in in/hostile/* in/missing.gym; do
    name=hostile-$(base "$log")-${log##*.}
    convrt_case "convrt-$name" "$log" "out/convrt-$name.bin"
    run "batch-$name" - bin/convrt-batch -v -o "out/batch-$name.bin" "$log"
    run "raw-$name" - bin/convrt-dump --raw-log "$log" "out/raw-$name.gym"
    run "raw-$name-l3" - bin/convrt-dump --raw-log --loops 3 "$log" "out/raw-$name-l3.gym"
    run "dump-log-$name" - bin/convrt-dump --log "$log"
    run "dump-summary-$name" - bin/convrt-dump --summary "$log"
    run "dump-svg-$name" - bin/convrt-dump --svg "out/dump-svg-$name.svg" "$log"
    run "dump-list-$name" - bin/convrt-dump "$log"
    run "dump-check-$name" - bin/convrt-dump --check "$log"
  done
  run limit-max-output - bin/convrt-dump --raw-log --loops 255 --max-output 100000 in/vgm/overworld.vgm out/limit-max-output.gym
  run limit-max-output-log - bin/convrt-dump --log --max-output 5000 in/corpus/sonic.gym
  run limit-loops - bin/convrt-dump --raw-log --loops 256 in/vgm/golf.vgm out/limit-loops.gym
  run limit-batch-loops - bin/convrt-batch --loops 999 -o out/limit-batch-loops.bin in/vgm/golf.vgm
  run usage-batch-none - bin/convrt-batch
  run usage-batch-collision - bin/convrt-batch -d out/collision in/example/tune.gym in/example/tune.vgz
  run usage-dump-none - bin/convrt-dump
  run usage-dump-unknown - bin/convrt-dump --no-such-option in/example/tune.gym
  run usage-convrt-args - bin/convrt in/example/tune.gym out/x.bin
  run help-convrt - bin/convrt --help
  run help-dump - bin/convrt-dump --help
  run help-batch - bin/convrt-batch --help
  run version-convrt - bin/convrt --version
  run version-dump - bin/convrt-dump --version
  run version-batch - bin/convrt-batch --version
  run same-file-dump - bin/convrt-dump --raw-log in/example/tune.gym in/example/tune.gym
  run same-file-batch - bin/convrt-batch -o in/example/tune.gym in/example/tune.gym
  # The converter's answers refused.
  for refused in "" "a,b.gym" "C:tune.gym" "in/no/such/folder/x.gym" "bad*name.gym" "in/corpus"; do
    name=convrt-answer-$(printf '%s' "$refused" | tr -c 'A-Za-z0-9' _)
    convrt_case "$name" "$refused" out/answer.bin
  done
  convrt_case convrt-output-same in/example/tune.gym in/example/tune.gym
  convrt_case convrt-output-folder in/example/tune.gym in/corpus
  convrt_case convrt-output-missing-folder in/example/tune.gym out/no/such/x.bin
  printf 'in/example/tune.gym\n' >answers/convrt-one-answer
  run convrt-one-answer answers/convrt-one-answer bin/convrt
  { printf '/dev/stdin\nout/convrt-stdin.bin\n'; cat in/example/tune.gym; } >answers/convrt-stdin
  run convrt-stdin answers/convrt-stdin bin/convrt
}

snapshot old "$old" &
old_pid=$!
snapshot new "$new" &
new_pid=$!
wait "$old_pid"
wait "$new_pid"

# --- The comparison: every file either side wrote, by its name under out/.
cd "$work" || exit 2
differences=0
compared=0
while IFS= read -r file; do
  compared=$((compared + 1))
  if [ ! -e "old/out/$file" ]; then
    echo "only in new: $file"
  elif [ ! -e "new/out/$file" ]; then
    echo "only in old: $file"
  elif [ -d "old/out/$file" ] || [ -d "new/out/$file" ]; then
    [ -d "old/out/$file" ] && [ -d "new/out/$file" ] && continue
    echo "differs (a folder on one side only): $file"
  elif where=$(cmp -- "old/out/$file" "new/out/$file" 2>&1); then
    continue
  else
    case $file in
      *.status) echo "differs: $file: exit status $(cat "old/out/$file") then $(cat "new/out/$file")" ;;
      *)
        case $where in
          *"EOF on old/"*) echo "differs: $file: the old one ends ${where##* on old/out/$file }" ;;
          *"EOF on new/"*) echo "differs: $file: the new one ends ${where##* on new/out/$file }" ;;
          *) echo "differs: $file: ${where#*new/out/$file }" ;;
        esac
        ;;
    esac
  fi
  differences=$((differences + 1))
done < <({ (cd old/out && find . -mindepth 1) && (cd new/out && find . -mindepth 1); } | sed 's|^\./||' | LC_ALL=C sort -u)

cases=$(find old/out -maxdepth 1 -name '*.status' | wc -l)
if [ "$differences" -eq 0 ]; then
  echo "compare_outputs: the same: $cases runs, $compared files compared"
  exit 0
fi
echo "compare_outputs: $differences of $compared files differ ($cases runs)"
exit 1
