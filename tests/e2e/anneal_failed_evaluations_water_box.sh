#!/bin/bash
# The box of 27 multipole waters under PME at width 200, whose induced dipoles
# did not converge in the first attempt of its first step (" INDUCE  --
# Induced Dipoles not Converged in 500 Iterations (POLAR-ITER); the Run
# Stops", status 1, after the step-0 row).  The beta range, 0.01 to 0.0107, is
# the shortest whose first attempt still meets that failure.
#
# The attempt is now rejected and taken again shorter: the step-1 row follows
# (" Retry") without the message, and the stop file made once that row is
# printed ends the run at its next save with status 0.  The run to the minimum
# (the table row of failed_evaluation_rows.bash) integrates the widths of 200
# square Angstrom in steps of 1e-8 to 1e-6 in beta (after 22 steps beta is
# still below 0.0100023), and each evaluation of the annealing solves the
# dipoles once per displaced coordinate for the Hessian diagonal (3 to 5
# seconds): on one thread it would last days, and it runs only when
# VARNOS_SLOW_TESTS is 1.
source "$(dirname "$0")/failed_evaluation_rows.bash"

dir="$work/first_steps"
mkdir -p "$dir" && cd "$dir" || exit 1
water_box
"$gda" box.xyz box.prm 200 1 N 0.01 0.0107 </dev/null > run.out 2>&1 &
pid=$!
# Waits for the step-1 row, or for the end of a run that stopped before it.
while kill -0 $pid 2>/dev/null && ! grep -q "^     1 " run.out; do sleep 1; done
: > box.end
wait $pid; rc=$?
if [ $rc != 0 ]; then fail "first steps: status $rc"$'\n'"$(tail -5 run.out)"
elif ! grep -q "^     1        -2.0000 .* Retry $" run.out || grep -q "INDUCE" run.out ||
     ! grep -qx " OPTSAVE  --  Optimization Calculation Ending due to User Request" run.out; then
  fail "first steps:"$'\n'"$(grep -v "GDA1" run.out | sed -n '/BS Step/,$p')"
else pass; fi
cd "$work" || exit 1

if [ "${VARNOS_SLOW_TESTS:-0}" = 1 ]; then
  row "multipole water box at width 200" 1 box 81 water_box box.xyz box.prm 200 1 N 0.01 0.0107
else
  echo "the run to the minimum is left out: it would last days (VARNOS_SLOW_TESTS=1 runs it)"
fi

finish anneal_failed_evaluations_water_box
