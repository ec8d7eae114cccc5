# What the bench scripts share: medians and spreads of a column of numbers,
# and a figure printed beside its target.
median() { sort -g | awk '{v[NR]=$1} END{print v[int((NR+1)/2)]}'; }
spread() { sort -g | awk 'NR==1{lo=$1} {hi=$1} END{printf "%.2f-%.2f", lo, hi}'; }
# target WHAT VALUE LIMIT [below]: VALUE should be at most LIMIT (with
# "below", less than LIMIT).
target() {
  awk -v what="$1" -v value="$2" -v limit="$3" -v below="${4:-}" 'BEGIN {
    met = below == "below" ? value + 0 < limit + 0 : value + 0 <= limit + 0
    printf "  %-58s %10s   target %s %-8s %s\n", what, value, (below == "below" ? "< " : "<="), limit,
      (value != "-" && met ? "met" : "NOT MET")
  }'
}
# needs BUILD PROGRAM...: stops with a message unless each program is built,
# so that a missing one cannot pass for a figure.
needs() {
  local build=$1 program
  shift
  for program in "$@"; do
    [ -x "$build/$program" ] || { echo "bench: $build/$program is not built (make bench builds it)" >&2; exit 1; }
  done
}
