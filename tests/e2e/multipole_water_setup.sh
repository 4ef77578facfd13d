#!/bin/bash
# The force-field set-up of a multipole water dimer of ours lists the keyword
# file's multipole and polarizability records, for atom types and for specific
# atoms, and runs to its end (where terms without an energy of their own yet
# stop the run, or the annealing questions follow); a MULTIPOLE record whose frame names an atom beyond the structure
# stops the run at the end of the set-up.
set -u
gda="$1"; data="$2"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/mpole_water_dimer.xyz" "$data/mpole_water_dimer.prm" "$data/mpole_water_dimer.key" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

pad="                                                "
expected="

 Additional Atomic Multipole Parameters :

     Atom Type     Coordinate Frame Definition        Multipole Moments

         2          1      2      0   Z-then-X    0.26000
$pad -0.05000  0.00000 -0.21000
$pad  0.03000
$pad  0.00000  0.01000
$pad -0.02000  0.00000 -0.04000

 Additional Atomic Multipoles for Specific Atoms :

      Atom         Coordinate Frame Definition        Multipole Moments

         4          5      6      0   Z-then-X   -0.52000
$pad  0.00000  0.00000  0.16000
$pad  0.41000
$pad  0.00000 -0.61000
$pad  0.00000  0.00000  0.20000

 Additional Atomic Dipole Polarizability Parameters :

     Atom Type           Alpha        Damp     Group Atom Types

         2               0.500       0.390           1

 Additional Dipole Polarizabilities for Specific Atoms :

      Atom               Alpha        Damp

         1               0.900       0.390
"
# The buffered 14-7 force field anneals through the Lennard-Jones fit, said
# once before the annealing questions.
fit=" GAUSSANNEAL  --  Annealing BUFFERED-14-7 vdw Potential with the Lennard-Jones Gaussian Fit"
out=$("$gda" mpole_water_dimer.xyz 200 </dev/null); rc=$?
if [[ "$out" != *"$expected"$'\n'" MECHANIC  --  The Polarization Term is not yet Evaluated"* &&
      "$out" != *"$expected"$'\n'"$fit"$'\n\n'" Enter Number of Annealing Trials"* ]]; then fail "listings differ:"$'\n'"$out"
elif [ $rc != 1 ]; then fail "status $rc"
else passed=$((passed + 1)); fi

sed -i 's/^multipole   -4   5   6 /multipole   -4   5   9 /' mpole_water_dimer.key
out=$("$gda" mpole_water_dimer.xyz 200 </dev/null); rc=$?
stop=" KMPOLE  --  MULTIPOLE 9 out of Range at Keyword Line 3; Only Atom Numbers from -6 through 6 are Allowed"
tail=" MECHANIC  --  Some Keyword or Parameter Values were Refused

 VARNOS is Unable to Continue; Terminating the Current Calculation
"
if [[ "$out" != *"$stop"* || "$out"$'\n' != *"$tail" ]]; then fail "bad frame atom:"$'\n'"$out"
elif [ $rc != 1 ]; then fail "bad frame atom: status $rc"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
