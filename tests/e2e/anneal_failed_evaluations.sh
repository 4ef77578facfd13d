#!/bin/bash
# An evaluation that cannot give finite values inside an annealing step
# rejects that attempt, and the integrator retries with a shorter step: runs
# that once stopped in their first step end with a minimum for every trial
# (the table of failed_evaluation_rows.bash; the multipole water box has a
# script of its own).
source "$(dirname "$0")/failed_evaluation_rows.bash"

row "two carbons at width 5" 1 two 2 two_carbons two.xyz quartic.prm 5 1 N 0.01 1e10
row "two carbons at width 20" 1 two 2 two_carbons two.xyz quartic.prm 20 1 N 0.01 1e10
row "MMFF94 molecule off its minimum at width 20" 1 mmff_propanediol 13 propanediol \
  mmff_propanediol.xyz 20 1 N 0.01 1e10
row "MMFF94 molecule from three random starts" 3 mmff_propanediol 13 \
  "propanediol; echo 'randomseed 2' > mmff_propanediol.key" mmff_propanediol.xyz 5 3 0.01 1e10

finish anneal_failed_evaluations
