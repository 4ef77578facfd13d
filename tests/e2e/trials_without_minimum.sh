#!/bin/bash
# A trial whose minimisation ends far from any stationary point, or at an
# energy too large for the minimum's field, found no minimum: the minimiser
# does not call its end a normal termination, the trial's outcome is one
# warning with its energy and RMS gradient in exponent form instead of the
# minimum line, its file holds the structure reached, and a run in which no
# trial found a minimum ends with status 2.  Table: eight ions with charges
# alone (no repulsion: opposite charges fall onto each other), and the argon
# example in a periodic cell of 1 Angstrom (every atom on its own images).
source "$(dirname "$0")/example_common.bash"

# row NAME BASE ATOMS ENERGY-TEST SETUP ANSWERS...: SETUP runs in a fresh
# folder; ENERGY-TEST is an awk condition on the energy e of the warning.
row() {
  local name="$1" base="$2" atoms="$3" energy_test="$4" setup="$5"; shift 5
  local dir="$work/${name// /_}" rc out warning energy last
  mkdir -p "$dir" && cd "$dir" || return
  eval "$setup"
  "$gda" "$@" </dev/null > run.out 2>&1; rc=$?
  out=$(cat run.out)
  cd "$work" || return
  if [ $rc != 2 ]; then fail "$name: status $rc, expected 2"$'\n'"$(tail -6 <<<"$out")"; return; fi
  warning=$(grep -x " GAUSSANNEAL  --  Warning, Trial   1 Ended without a Minimum at Energy [ -][0-9]\.[0-9]\{4\}E+[0-9][0-9], RMS Gradient [0-9]\.[0-9]\{4\}E[-+][0-9][0-9]" <<<"$out")
  if [ -z "$warning" ]; then fail "$name: no warning line in"$'\n'"$(tail -6 <<<"$out")"; return; fi
  energy=$(sed 's/.*Energy *\([^,]*\),.*/\1/' <<<"$warning")
  if ! awk -v e="$energy" "BEGIN {exit !($energy_test)}"; then fail "$name: energy $energy"; return; fi
  if grep -q "Global Energy Minimum for Trial\|Normal Termination" <<<"$out"; then
    fail "$name: a minimum or a normal termination"$'\n'"$(tail -6 <<<"$out")"; return
  fi
  # The minimiser's own last line comes just before the warning.
  last=$(grep -B2 "^ GAUSSANNEAL  --  Warning, Trial" <<<"$out" | head -1)
  if [[ "$last" != " TNCG  --  Incomplete Convergence due to "* ]]; then
    fail "$name: the minimiser's line before the warning is '$last'"; return
  fi
  # The atom lines of the trial file (a cell line holds numbers only).
  if [ "$(head -1 "$dir/$base.001" | awk '{print $1}')" != "$atoms" ] ||
     [ "$(awk 'NR > 1 && $2 !~ /^[-+0-9.]+$/' "$dir/$base.001" | wc -l)" != "$atoms" ]; then
    fail "$name: trial file"; return
  fi
  pass
}

row "ions with charges alone" ions 8 "e < -1e9" \
  "cp '$data/ions.xyz' '$data/ions.prm' . && printf 'parameters ions\nchargeterm only\n' > ions.key" ions.xyz 5 1 N 0.01 1e10
row "argon in a cell of one Angstrom" argon13 13 "e > 1e10" \
  "cp '$examples/argon13.xyz' '$examples/argon.prm' . && echo 'a-axis 1' > argon13.key" argon13.xyz argon.prm 5 1 N 0.01 1e10

# A trial file always reads back: two argon atoms 300,000 Angstrom apart,
# written with DIGITS 7 (eight decimals), where the centred coordinate
# -150000 fills the field that DIGITS gives, widen every coordinate field
# instead of filling it with asterisks; the trial finds its minimum, and its
# file reads back to the same energy; with a title and without one.
probe="$3/tests/energy_probe"
for title in "  argon pair far apart" ""; do
  name="far apart pair${title:+ with a title}"
  dir="$work/${name// /_}" && mkdir -p "$dir" && cd "$dir" && cp "$examples/argon.prm" . || exit 1
  printf '%s\n' "     2$title" "     1  Ar   0.000000   0.000000   0.000000   1" \
    "     2  Ar   300000.0   0.000000   0.000000   1" > pair.xyz
  echo "digits 7" > pair.key
  "$gda" pair.xyz argon.prm 5 1 N 0.01 1e10 </dev/null > run.out 2>&1; rc=$?
  if [ $rc != 0 ]; then fail "$name: status $rc, expected 0"$'\n'"$(tail -6 run.out)"
  elif ! grep -q "^ Global Energy Minimum for Trial   1 :        -0.0000$" run.out; then
    fail "$name:"$'\n'"$(sed -n '/^ TNCG  --/,$p' run.out)"
  elif grep -q '\*' pair.001 || ! grep -q "^     1  Ar  -150000.00000000       0.00000000       0.00000000     1$" pair.001; then
    fail "$name: trial file"$'\n'"$(cat pair.001)"
  elif ! cp pair.001 back.xyz || ! "$probe" back.xyz argon.prm > back.out 2>&1 || ! grep -q "^Total -\{0,1\}0.0000000000$" back.out; then
    fail "$name: the trial file does not read back"$'\n'"$(cat back.out)"
  else pass; fi
  cd "$work" || exit 1
done

echo "trials_without_minimum: $passed passed, $failed failed"
[ $failed = 0 ]
