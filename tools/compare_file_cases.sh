#!/usr/bin/env bash
# Runs the three programs on real files and their failures (missing files
# and folders, folders as outputs, /dev/full, unwritable and locked-out
# files as root and as nobody, FIFOs, pipes, folder walks and makings) with
# two builds, and compares every byte each leaves: standard output and error,
# the exit status and the files in the working folder. Prints each case that
# differs; exits 1 if one does.
#   tools/compare_file_cases.sh OLD_BUILD NEW_BUILD [GYM] [VGM]
set -u
old=$(realpath "$1") new=$(realpath "$2")
gym=$(realpath "${3:-examples/tune.gym}") vgm=$(realpath "${4:-examples/tune.vgz}")
scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'chmod -R u+rwx "$scratch"; rm -rf "$scratch"' EXIT
work=$scratch/w

# The digest of what `case`, run with `build`'s programs (named @), leaves.
run() {
  local build=$1 command=$2
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
  mkdir -p "$work/ro" "$work/sub" "$work/noread"
  cp "$gym" "$work/in.gym"
  cp "$vgm" "$work/in.vgm"
  echo old >"$work/exist.bin"
  echo x >"$work/noread.gym"
  chmod 444 "$work/exist.bin"
  chmod 555 "$work/ro"
  chmod 000 "$work/noread"
  chmod 777 "$work"
  (cd "$work" && eval "${command//@/$build}") >"$scratch/out" 2>"$scratch/err"
  echo "status $?" >>"$scratch/err"
  (cd "$work" && find . -type f | sort | xargs md5sum) >>"$scratch/out" 2>/dev/null
  sed "s|$build|BUILD|g" "$scratch/out" "$scratch/err" | md5sum
}

differ=0
while IFS= read -r command; do
  [ -z "$command" ] && continue
  # N: run as nobody, for whom permissions hold.
  if [[ $command == N\ * ]]; then
    command="setpriv --reuid=65534 --regid=65534 --clear-groups bash -c \"${command#N }\""
  fi
  if [ "$(run "$old" "$command")" != "$(run "$new" "$command")" ]; then
    echo "differs: $command"
    differ=1
  fi
done <<'CASES'
printf 'in.gym\nout.bin\n' | @/convrt
printf 'missing.gym\nout.bin\n' | @/convrt
printf 'nofolder/x.gym\nout.bin\n' | @/convrt
printf 'in.gym\nsub\n' | @/convrt
printf 'in.gym\n/dev/full\n' | @/convrt
printf 'in.gym\nexist.bin\n' | @/convrt
printf 'in.gym\nro/x.bin\n' | @/convrt
printf 'in.gym\nin.gym\n' | @/convrt
printf 'sub\nout.bin\n' | @/convrt
printf 'in.gym\nnofolder/out.bin\n' | @/convrt
@/convrt-dump --raw-log in.vgm out.gym
@/convrt-dump --raw-log missing.vgm out.gym
@/convrt-dump --raw-log in.vgm sub
@/convrt-dump --raw-log in.vgm /dev/full
@/convrt-dump --raw-log in.vgm exist.bin
@/convrt-dump --raw-log in.vgm ro/x.gym
@/convrt-dump --raw-log in.vgm in.vgm
@/convrt-dump --raw-log sub out.gym
@/convrt-dump --summary in.gym
@/convrt-dump --summary missing.gym
@/convrt-dump --log sub
@/convrt-dump --svg p.svg in.vgm
@/convrt-dump --svg sub in.vgm
@/convrt-dump --svg /dev/full in.vgm
@/convrt-batch in.gym in.vgm
@/convrt-batch -v in.gym in.vgm
@/convrt-batch missing.gym
@/convrt-batch sub
@/convrt-batch -r .
@/convrt-batch -r -d outs .
@/convrt-batch -d ro/deeper in.gym
@/convrt-batch -d newdir/a/b in.gym in.vgm
@/convrt-batch -o sub in.gym
@/convrt-batch -o /dev/full in.gym
@/convrt-batch -o exist.bin in.gym
@/convrt-batch -n -o exist.bin in.gym
@/convrt-batch -n -v -o exist.bin in.gym
@/convrt-batch -o ro/x.bin in.gym
@/convrt-batch -o in.gym in.gym
@/convrt-batch -o - in.vgm
cat in.vgm | @/convrt-batch -o - -
@/convrt-batch --loops 1 in.vgm
@/convrt-batch -r nofolder
@/convrt-batch -r ro
@/convrt-batch -d in.gym/x in.vgm
@/convrt-batch -d exist.bin in.vgm
@/convrt-batch -d ./a/../b/./c in.vgm
@/convrt-batch -d /proc/self/cwd/abs/d in.vgm
@/convrt-batch in.gym ./in.gym
@/convrt-batch in.gym sub/../in.gym
@/convrt-batch -d o in.gym in.vgm sub/../in.gym
@/convrt-batch -r -d o . sub
@/convrt-batch -r noread
@/convrt-batch -r .
cat in.vgm | @/convrt-dump --summary -
@/convrt-dump --log - < in.gym | head -50
cat in.gym | @/convrt-dump --raw-log - out.gym
@/convrt-dump --raw-log in.vgm - | md5sum
mkfifo f; (cat in.gym > f &); @/convrt-dump --summary f
mkfifo f; (cat in.gym > f &); printf 'f\\nfo.bin\\n' | @/convrt
@/convrt-batch --loops 1 - < in.vgm
N printf 'in.gym\nexist.bin\n' | @/convrt
N printf 'in.gym\nro/x.bin\n' | @/convrt
N printf 'noread.gym\nx.bin\n' | @/convrt
N @/convrt-batch -o exist.bin in.gym
N @/convrt-batch -o ro/x.bin in.gym
N @/convrt-batch -d ro/deeper in.gym
N @/convrt-batch -r noread
N @/convrt-batch -r .
N @/convrt-dump --raw-log in.vgm exist.bin
N @/convrt-dump --raw-log in.vgm ro/x.gym
N @/convrt-dump --raw-log noread/x out.gym
N @/convrt-dump --summary noread/x
CASES
exit $differ
