#!/bin/bash
# A trial whose annealing cannot go on ends that trial, not the run.  Four
# point-multipole ions on a weak smoothed core, three trials from random
# starts.  The first trial's ion pair falls through the core onto itself and
# the step size underflows: the trial ends its annealing with a warning that
# names the beta reached, minimises from there and writes its file; the other
# trials anneal to the end; the run ends with status 0.  A trial whose
# annealing stalls ends it in the same way (the second case below).
set -u
gda="$1"; data="$2"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/mpole_ions.xyz" ions.xyz
cp "$data/mpole_ions.prm" .
printf '%s\n' "parameters mpole_ions" "randomseed 1234" "openmp-threads 1" > ions.key
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }

"$gda" ions.xyz 5 3 0.01 1e10 </dev/null > run.out 2>&1; rc=$?
[ $rc = 0 ] && pass || fail "status $rc"$'\n'"$(tail -5 run.out)"

# The trial that ended early: the integrator's message, then the warning, then
# the minimisation.
ended=$(grep -c "^ GAUSSANNEAL  --  Warning, Annealing of Trial   [1-3] Ended at Beta [0-9]\.[0-9]\{4\}E[-+][0-9][0-9], Log(Beta) *-\{0,1\}[0-9]*\.[0-9]\{4\}$" run.out)
if [ "$ended" = 0 ]; then fail "no trial ended early: the fixture no longer shows the case"
elif ! grep -B2 "^ GAUSSANNEAL  --  Warning" run.out | grep -qx " BSSTEP  --  Underflow of Step Size"; then
  fail "the warning does not follow the integrator's message"
elif [ "$(grep -c "^ DIFFEQ  --  Normal Termination at Integration Limit$" run.out)" != $((3 - ended)) ]; then
  fail "$ended trials ended early, but not every other trial reached the final beta"
else pass; fi

# Every trial prints its minimum and leaves its final structure in its file.
for t in 1 2 3; do
  file=ions.00$t
  if ! grep -q "^ Global Energy Minimum for Trial   $t :  *-[0-9]*\.[0-9]\{4\}$" run.out; then fail "trial $t: no minimum"
  elif [ ! -f $file ] || [ "$(wc -l < $file)" != 5 ] || ! head -1 $file | grep -q "^ *4 "; then
    fail "trial $t: trial file"$'\n'"$(cat $file 2>/dev/null)"
  else pass; fi
done

# A trial whose annealing stalls ends it too: two cations on a multipole
# cut-off of 6 Angstrom without a taper.  Inside the cut-off they repel,
# outside only the weak attraction of their cores acts, so the integration
# holds them at the cut-off, where the force jumps at every crossing, and
# beta no longer rises.  The trial ends its annealing once log(beta) rose by
# less than a thousandth of its range over 100 steps, naming the cut-off
# without a taper, and is minimised.
mkdir -p stall && cd stall || exit 1
cp "$data/mpole_ions.prm" .
printf '%s\n' "     2  two cations" "     1  A+     0.000000    0.000000    0.000000     1" \
  "     2  A+     5.000000    0.000000    0.000000     1" > pair.xyz
printf '%s\n' "parameters mpole_ions" "openmp-threads 1" "mpole-cutoff 6.0" "mpole-taper 6.0" > pair.key
"$gda" pair.xyz 5 1 N 0.01 1e10 </dev/null > run.out 2>&1; rc=$?
stalled=$(grep -A4 "^ GAUSSANNEAL  --  Annealing Stalled" run.out)
rise=$(sed -n 's/^ GAUSSANNEAL  --  Annealing Stalled, Log(Beta) Rose by \([-0-9.E+]*\) in the Last 100 Steps$/\1/p' run.out)
if [ $rc != 0 ]; then fail "stalled trial: status $rc"$'\n'"$(tail -5 run.out)"
elif [ -z "$rise" ] || ! awk -v r="$rise" 'BEGIN {exit !(r < 0.012)}' ||
     [ "$(sed -n 3p <<<"$stalled")" != " GAUSSANNEAL  --  The Multipole Cut-off of 6.0000 Angstroms has no Taper; the Forces Jump where Atom Pairs Cross it" ] ||
     ! grep -qx " GAUSSANNEAL  --  Warning, Annealing of Trial   1 Ended at Beta [0-9]\.[0-9]\{4\}E[-+][0-9][0-9], Log(Beta) *-\{0,1\}[0-9]*\.[0-9]\{4\}" <<<"$stalled"; then
  fail "stalled trial: no stall ended the annealing"$'\n'"$(grep -v "GDA1" run.out | tail -25)"
elif ! grep -q "^ Global Energy Minimum for Trial   1 :  *-[0-9]*\.[0-9]\{4\}$" run.out ||
     [ "$(sed -n 3p pair.001 | awk '{print $3}')" != 3.000000 ]; then
  fail "stalled trial: no minimum at the cut-off"$'\n'"$(tail -5 run.out; cat pair.001)"
else pass; fi
cd "$work" || exit 1

# A beta range wider than the doubles (1e-300 to 1e300): the stall test takes
# a thousandth of its 600 decades, and no annealing is called stalled at its
# 101st step for a range whose ratio would overflow.
mkdir -p wide && cd wide || exit 1
cp "$data/argon_gauss.prm" argon.prm
printf '%s\n' "randomseed 7" "openmp-threads 1" > argon.key
cp "$data/argon_cluster.xyz" argon.xyz
"$gda" argon.xyz argon.prm 5 1 N 1e-300 1e300 </dev/null > run.out 2>&1; rc=$?
stall_step=$(awk '/Annealing Stalled/ {print last; exit} $1 ~ /^[0-9]+$/ && NF >= 5 {last = $1}' run.out)
if [ $rc != 0 ] || ! grep -q "^ Global Energy Minimum for Trial   1 :" run.out; then
  fail "wide beta range: status $rc"$'\n'"$(tail -5 run.out)"
elif [ -n "$stall_step" ] && [ "$stall_step" -le 101 ]; then
  fail "wide beta range: called stalled at step $stall_step"
else pass; fi
cd "$work" || exit 1

echo "trial_ends_early: $passed passed, $failed failed"
[ $failed = 0 ]
