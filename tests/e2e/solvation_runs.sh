#!/bin/bash
# Implicit solvation on ethane (our fixture, with its partial charges): with
# each surface and generalized Born model the program anneals and minimises,
# and the analytic gradient agrees with central differences of the energy
# (ONION excepted: its radii grow in discrete shells and have no chain rule);
# DEBUG prints the Born radii; SOLVATE PB stops with the solver's message.
set -u
gda="$1"; data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The coordinates under another name, so that the parameter file is an answer;
# ethane moved off the coordinate planes, where coordinates that are zero by
# symmetry give the integrator's relative error test no scale.
cp "$data/ethane_offset.xyz" mol.xyz
cp "$data/ethane.prm" .
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }

for model in ASP SASA ONION GBSA HCT OBC ACE; do
  printf 'solvate %s\nrandomseed 1234\nopenmp-threads 1\n' "$model" > mol.key
  "$gda" mol.xyz ethane.prm 0.5 1 N 0.01 1e6 </dev/null > run.out 2>&1; rc=$?
  if [ $rc != 0 ]; then fail "$model: gda status $rc"$'\n'"$(tail -5 run.out)"
  elif ! grep -q "^ Global Energy Minimum for Trial   1 :  *-\{0,1\}[0-9]*\.[0-9]\{4\}$" run.out; then
    fail "$model: no final minimum"$'\n'"$(tail -5 run.out)"
  else pass; fi
  [ "$model" = ONION ] && continue
  out=$("$probe" mol.xyz ethane.prm --fd 2>/dev/null); rc=$?
  value=$(awk '$1 == "Solvation" {print $2}' <<<"$out")
  dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
  if [ $rc != 0 ]; then fail "$model: probe status $rc"
  elif [ -z "$value" ] || awk -v v="$value" 'BEGIN {exit !(v == 0)}'; then fail "$model: solvation '$value'"
  elif ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-6)}'; then fail "$model: FD deviation '$dev'"
  else pass; fi
done

# The Born-radius table under DEBUG: eight atoms in rows of five.
printf 'solvate OBC\ndebug\n' > mol.key
err=$("$probe" mol.xyz ethane.prm 2>&1 >/dev/null)
if ! grep -qx " Born Radii for Individual Atoms :" <<<"$err" ||
   [ "$(grep -c '^  *1 *[0-9.]* *2 *[0-9.]* *3 *[0-9.]* *4 *[0-9.]* *5 *[0-9.]*$' <<<"$err")" -lt 1 ] ||
   ! grep -q '^  *6 *[0-9.]* *7 *[0-9.]* *8 *[0-9.]*$' <<<"$err"; then
  fail "Born radius table missing:"$'\n'"$err"
else pass; fi

# The Poisson-Boltzmann model needs an external solver.
printf 'solvate PB\n' > mol.key
"$gda" mol.xyz ethane.prm 0.5 1 N 0.01 1e6 </dev/null > run.out 2>&1; rc=$?
if [ $rc != 1 ]; then fail "PB: status $rc"
elif ! grep -qx " APBSINITIAL  --  APBS Not Supported by This VARNOS Version" run.out; then fail "PB: message"$'\n'"$(cat run.out)"
else pass; fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
