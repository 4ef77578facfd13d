#!/bin/bash
# A trial file always reads back.  A wall of radius 6 around the origin lies
# mostly outside the cube of the argon example's random starts (edge 23.5
# Angstrom, from the origin), and pushes the atoms beyond it out: in the
# trial below, to some 1e25 Angstrom from step 1 of the annealing on.  No
# save of such a structure is written: the trial file keeps the last save
# that reads back, here the structure of annealing step 0, the random start,
# and the trial's last line says so instead of claiming the final write.
# The other trials end and write as usual.  Table: ten trials from seed 5
# (the tenth is thrown out) and one trial from seed 14.
source "$(dirname "$0")/example_common.bash"
probe="$3/tests/energy_probe"

# The radius of gyration of the atoms of a coordinate file (no cell line)
# about their unweighted centre, as the annealing table prints it.
radius() {
  awk 'NR == 1 {n = $1} NR > 1 && NR <= n + 1 {x[NR] = $3; y[NR] = $4; z[NR] = $5; cx += $3; cy += $4; cz += $5}
       END {cx /= n; cy /= n; cz /= n
            for (i in x) s += (x[i] - cx) ^ 2 + (y[i] - cy) ^ 2 + (z[i] - cz) ^ 2
            printf "%.4f\n", sqrt(s / n)}' "$1"
}

# row NAME SEED STATUS TRIAL WARNING ANSWERS...: the argon example with WALL
# 6.0 from the seed; TRIAL is the trial thrown out, WARNING its outcome line.
row() {
  local name="$1" seed="$2" status="$3" out_trial="$4" warning="$5"; shift 5
  local dir="$work/${name// /_}" rc expected="" t f file step0 kept
  mkdir -p "$dir" && cd "$dir" && cp "$examples/argon13.xyz" "$examples/argon.prm" . || exit 1
  printf 'RANDOMSEED %s\nWALL 6.0\n' "$seed" > argon13.key
  "$gda" argon13.xyz argon.prm 5 "$@" 0.01 1e10 </dev/null > run.out 2>&1; rc=$?
  cd "$work" || exit 1
  if [ $rc != "$status" ]; then fail "$name: status $rc, expected $status"$'\n'"$(tail -4 "$dir/run.out")"; return; fi
  for t in $(seq 1 "$out_trial"); do
    f=$(printf 'argon13.%03d' "$t")
    if [ "$t" = "$out_trial" ]; then
      expected+=$(printf ' Final Coordinates of Trial%4d not Written; %s Holds the Structure of Annealing Step     0' "$t" "$f")
    else
      expected+=$(printf ' Final Coordinates of Trial%4d Written to %s\n' "$t" "$f")$'\n'
    fi
  done
  if [ "$(grep "Final Coordinates of Trial" "$dir/run.out")" != "$expected" ]; then
    fail "$name: trial lines"$'\n'"$(grep "Final Coordinates of Trial" "$dir/run.out")"; return
  fi
  if ! grep -qxF -- "$warning" "$dir/run.out"; then
    fail "$name: no line '$warning' in"$'\n'"$(grep -B1 "Final Coordinates of Trial" "$dir/run.out" | tail -2)"; return
  fi
  # Every trial file reads back, without a field of asterisks.
  for file in "$dir"/argon13.0*; do
    if grep -q '\*' "$file"; then fail "$name: asterisks in ${file##*/}"$'\n'"$(head -3 "$file")"; return; fi
    cp "$file" "$dir/back.xyz" || exit 1
    if ! (cd "$dir" && "$probe" back.xyz argon.prm > back.out 2>&1) || ! grep -q "^Total -\{0,1\}[0-9]" "$dir/back.out"; then
      fail "$name: ${file##*/} does not read back"$'\n'"$(tail -3 "$dir/back.out")"; return
    fi
  done
  # The thrown-out trial's file holds its random start: the radius of
  # gyration of its step-0 row.
  step0=$(awk -v t="$out_trial" '/^ BS Step/ {k++; row = (k == t); next} row && NF > 0 {print $4; exit}' "$dir/run.out")
  kept=$(radius "$dir/$(printf 'argon13.%03d' "$out_trial")")
  if [ "$kept" != "$step0" ]; then fail "$name: the trial file's radius of gyration $kept, step 0's $step0"; return; fi
  pass
}

row "ten trials from seed 5" 5 0 10 \
  " GAUSSANNEAL  --  Warning, Trial  10 Ended without a Minimum at Energy -8.0964E+00, Coordinates of Atom     1 too Large for the Trial File" \
  10
row "one trial from seed 14" 14 2 1 \
  " GAUSSANNEAL  --  Warning, Trial   1 Ended without a Minimum at Energy -4.2740E+00, Coordinates of Atom     1 too Large for the Trial File" \
  1 Y

echo "saves_unreadable_structures: $passed passed, $failed failed"
[ $failed = 0 ]
