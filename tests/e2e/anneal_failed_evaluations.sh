#!/bin/bash
# An evaluation that cannot give finite values inside an annealing step
# rejects that attempt, and the integrator retries with a shorter step: runs
# that once stopped in their first step end with a minimum for every trial,
# and the trial names the cause of its rejected attempts and their count
# (the table of failed_evaluation_rows.bash; the multipole water box has a
# script of its own).  Where the only rejected attempt is the annealing's
# opening one, as in each of these runs, the line is printed in verbose output
# only (rejected_attempts_report.sh): the two carbons run with -V.
source "$(dirname "$0")/failed_evaluation_rows.bash"

row "two carbons at width 5" 1 two 2 two_carbons two.xyz quartic.prm 5 1 N 0.01 1e10 -V
# The rejected attempt is reported with its cause, once, after the end of the annealing.
expected=" DIFFEQ  --  Normal Termination at Integration Limit

 GAUSSANNEAL  --  Rejected Attempts of Trial   1 :     1, the First due to GRADIENT  --  Illegal Value for the Total Potential Energy"
if [ "$(grep -A2 "^ DIFFEQ  --" "$work/two_carbons_at_width_5/run.out")" = "$expected" ] &&
   [ "$(grep -c "Rejected Attempts" "$work/two_carbons_at_width_5/run.out")" = 1 ]; then pass
else fail "two carbons at width 5: the rejected attempt"$'\n'"$(sed -n '/^ DIFFEQ  --/,/^ Finite/p' "$work/two_carbons_at_width_5/run.out")"; fi
row "two carbons at width 20" 1 two 2 two_carbons two.xyz quartic.prm 20 1 N 0.01 1e10
row "MMFF94 molecule off its minimum at width 20" 1 mmff_propanediol 13 propanediol \
  mmff_propanediol.xyz 20 1 N 0.01 1e10
row "MMFF94 molecule from three random starts" 3 mmff_propanediol 13 \
  "propanediol; echo 'randomseed 2' > mmff_propanediol.key" mmff_propanediol.xyz 5 3 0.01 1e10

finish anneal_failed_evaluations
