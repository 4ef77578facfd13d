#!/bin/bash
# The force-field set-up of a real run: the ethane fixtures reach the question
# for the initial Gaussian width, and a parameter file that lacks the C-H bond
# record stops with the listing of the undefined bonds and a failure status.
set -u
gda="$1"; data="$2"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/ethane.xyz" "$data/ethane.prm" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

out=$("$gda" ethane.xyz ethane.prm </dev/null); rc=$?
if [[ "$out" != *$'\n\n Enter the Initial Mean Squared Gaussian Width [200.0] :  \n SMOOTHKEYS  --  End of Input while Reading the Initial Mean Squared Gaussian Width\n'* ]]; then
  fail "width prompt missing:"$'\n'"$out"
elif [ $rc != 1 ]; then fail "end of input at the width prompt gave status $rc"
else passed=$((passed + 1)); fi

grep -v '^bond *1 *2 ' ethane.prm > partial.prm
rm ethane.prm
out=$("$gda" ethane.xyz partial.prm 200 </dev/null); rc=$?
expected=" Undefined Bond Stretching Parameters :

 Type             Atom Names           Atom Classes

 Bond            1-C       3-H             1    2
 Bond            1-C       4-H             1    2
 Bond            1-C       5-H             1    2
 Bond            2-C       6-H             1    2
 Bond            2-C       7-H             1    2
 Bond            2-C       8-H             1    2

 MECHANIC  --  Some Required Potential Energy Parameters are Undefined

 VARNOS is Unable to Continue; Terminating the Current Calculation
"
if [[ "$out"$'\n' != *"$expected" ]]; then fail "undefined-bond listing differs:"$'\n'"$out"
elif [ $rc != 1 ]; then fail "undefined parameters gave status $rc"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
