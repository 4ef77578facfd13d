#!/bin/bash
# The row of failed_evaluation_rows.bash for the box of 27 multipole waters
# under PME at width 200, whose induced dipoles did not converge in the first
# attempt of its first step (" INDUCE  --  Induced Dipoles not Converged in
# 500 Iterations (POLAR-ITER); the Run Stops").  The beta range, 0.01 to
# 0.0107, is the shortest whose first attempt still meets that failure.  Each
# evaluation of the annealing solves the dipoles once per displaced
# coordinate for the Hessian diagonal, which makes the run last hours on one
# thread; it runs only when VARNOS_SLOW_TESTS is 1, and is skipped otherwise.
source "$(dirname "$0")/failed_evaluation_rows.bash"
if [ "${VARNOS_SLOW_TESTS:-0}" != 1 ]; then
  echo "skipped: the annealing of the multipole water box lasts hours (VARNOS_SLOW_TESTS=1 runs it)"
  exit 77
fi

row "multipole water box at width 200" 1 box 81 water_box box.xyz box.prm 200 1 N 0.01 0.0107

finish anneal_failed_evaluations_water_box
