#!/usr/bin/env bash
# Smoke run of the VGM path: every .vgm and .vgz in FOLDER through
# `convrt-dump --raw-log`, then the converter; prints one line a file and
# exits 1 if any step refused one.
set -uo pipefail
folder=${1:?usage: smoke_vgm.sh FOLDER [BUILD]}
build=${2:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for log in "$folder"/*.vgm "$folder"/*.vgz; do
  [ -e "$log" ] || continue
  if ! "$build/convrt-dump" --raw-log "$log" "$work/log.gym" 2>"$work/err"; then
    echo "REFUSED  $log: $(cat "$work/err")"
    failed=1
    continue
  fi
  printf '%s\n%s\n' "$work/log.gym" "$work/log.bin" | "$build/convrt" >"$work/out" 2>&1
  if ! "$build/convrt-dump" --check "$work/log.bin" >/dev/null 2>&1; then
    echo "BAD      $log: $(tail -1 "$work/out")"
    failed=1
    continue
  fi
  echo "ok       $log: $(stat -c %s "$work/log.gym") GYM bytes, $(stat -c %s "$work/log.bin") stream bytes$(
    [ -s "$work/err" ] && printf '; %s' "$(sed 's/^convrt-dump: [^:]*: //' "$work/err" | tr '\n' ';')")"
done
exit $failed
