#!/bin/bash
# A trial whose annealing cannot go on ends that trial, not the run: four
# point-multipole ions on a weak smoothed core, three trials from random
# starts.  The first trial's ion pair falls through the core onto itself and
# the step size underflows: the trial ends its annealing with a warning that
# names the beta reached, minimises from there and writes its file; the other
# trials anneal to the end; the run ends with status 0.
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

echo "trial_ends_early: $passed passed, $failed failed"
[ $failed = 0 ]
