#!/bin/bash
# A trial file holds a structure of its own trial from its first write on:
# the first write holds the trial's starting structure, the random start
# drawn for it, never the structure that the trial before it ended at (nor,
# for the first trial, the structure read).  The hexane example, three trials
# from a fixed seed, with a preloaded stand-in for link()
# (tests/shim/naming_calls_shim.cpp) that gives each new trial file a second
# name in a folder of its own, which keeps the file's first content after the
# saves have replaced it.  That content's radius of gyration is the one that
# the trial's step-0 row prints for its starting structure.
source "$(dirname "$0")/example_common.bash"
shim="$3/tests/libnaming_calls_shim.so"
[ -f "$shim" ] || { echo "SKIPPED: $shim is not built"; exit 77; }
cd "$work" && mkdir first && cp "$examples/hexane.xyz" "$examples/alkane.prm" . || exit 1
echo "randomseed 4" > hexane.key
env LD_PRELOAD="$shim" NAMING_SHIM_KEEP_FIRST="$work/first" "$gda" hexane.xyz alkane.prm 100 3 0.01 1e10 \
  </dev/null > run.out 2>&1
rc=$?
[ $rc = 0 ] || fail "status $rc"$'\n'"$(tail -5 run.out)"

# The radius of gyration of the atoms of a coordinate file (no cell line)
# about their unweighted centre, as the annealing table prints it.
radius() {
  awk 'NR == 1 {n = $1} NR > 1 && NR <= n + 1 {x[NR] = $3; y[NR] = $4; z[NR] = $5; cx += $3; cy += $4; cz += $5}
       END {cx /= n; cy /= n; cz /= n
            for (i in x) s += (x[i] - cx) ^ 2 + (y[i] - cy) ^ 2 + (z[i] - cz) ^ 2
            printf "%.6f\n", sqrt(s / n)}' "$1"
}
# The radius column of each trial's step-0 row, the first row after the header.
mapfile -t printed < <(awk '/^ BS Step/ {row = 1; next} row && NF > 0 {print $4; row = 0}' run.out)
[ ${#printed[@]} = 3 ] || fail "${#printed[@]} step-0 rows, expected 3"

for t in 1 2 3; do
  file="first/hexane.00$t"
  if [ ! -f "$file" ]; then fail "trial $t: no first write kept"; continue; fi
  if [ $t -gt 1 ] && cmp -s "$file" "hexane.00$((t - 1))"; then
    fail "trial $t: the first write holds the structure of trial $((t - 1))"; continue
  fi
  kept=$(radius "$file")
  if awk -v a="$kept" -v b="${printed[t - 1]:-}" 'BEGIN {d = a - b; exit !(b != "" && d * d < 1e-8)}'; then pass
  else fail "trial $t: the first write's radius of gyration $kept, the step-0 row's ${printed[t - 1]:-none}"; fi
done

echo "saves_first_structure: $passed passed, $failed failed"
[ $failed = 0 ]
