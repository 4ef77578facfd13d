#!/bin/bash
# The hydrophobic solvation model on two ethane molecules side by side (our
# fixture): with SOLVATE GB-HPMF the program anneals and minimises, and the
# analytic gradient of the energy (hydrophobic pairs between the two
# molecules' carbons, generalized Born on the partial charges) agrees with
# central differences.
set -u
gda="$1"; data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The coordinates under another name, so that the parameter file is an answer.
cp "$data/ethane_pair.xyz" mol.xyz
cp "$data/ethane.prm" .
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }

printf 'solvate GB-HPMF\nrandomseed 1234\nopenmp-threads 1\n' > mol.key
"$gda" mol.xyz ethane.prm 0.5 1 N 0.01 1e6 </dev/null > run.out 2>&1; rc=$?
if [ $rc != 0 ]; then fail "gda status $rc"$'\n'"$(tail -5 run.out)"
elif grep -q "not yet Evaluated" run.out; then fail "model refused"$'\n'"$(tail -5 run.out)"
elif ! grep -q "^ Global Energy Minimum for Trial   1 :  *-\{0,1\}[0-9]*\.[0-9]\{4\}$" run.out; then
  fail "no final minimum"$'\n'"$(tail -5 run.out)"
else pass; fi

out=$("$probe" mol.xyz ethane.prm --fd 2>/dev/null); rc=$?
value=$(awk '$1 == "Solvation" {print $2}' <<<"$out")
dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
if [ $rc != 0 ]; then fail "probe status $rc"
elif [ -z "$value" ] || awk -v v="$value" 'BEGIN {exit !(v == 0)}'; then fail "solvation '$value'"
elif ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-6)}'; then fail "FD deviation '$dev'"
else pass; fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
