#!/bin/bash
# A program that sets up the force field without registering the subsystems
# stops at the first set-up step that has no routine, naming it, with status
# 1; with the registration the same program sets up Ewald summation as the
# keyword file asks (the particle-mesh parameter table of the verbose option).
set -u
tool="$3/tests/bare_setup"; data="$2"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/ions_box.xyz" "$data/ions.prm" .
printf 'A-AXIS 20\nEWALD\n' > ions_box.key
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

out=$("$tool" ions_box.xyz ions.prm -V </dev/null 2>&1); rc=$?
expected=" MECHANIC  --  No Routine Registered for the Set-up Step of the Hessian Keywords; the Program must Call register_subsystems() at its Start

 VARNOS is Unable to Continue; Terminating the Current Calculation"
if [[ "$out" != *"$expected"* ]]; then fail "missing registration not reported:"$'\n'"$out"
elif [ $rc != 1 ]; then fail "missing registration gave status $rc"
else passed=$((passed + 1)); fi

out=$("$tool" --register ions_box.xyz ions.prm -V </dev/null 2>&1); rc=$?
if [[ "$out" != *"Smooth Particle Mesh Ewald Parameters"* ]]; then fail "no Ewald set-up:"$'\n'"$out"
elif [ $rc != 0 ]; then fail "registered set-up gave status $rc"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
