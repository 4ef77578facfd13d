#!/bin/bash
# The energy probe on our water dimer with atomic multipoles (polarisation
# off): the multipole gradient agrees with central differences of the energy
# with every term on and with the multipole term alone, its Hessian with
# differences of the gradient, and the reaction field adds its energy to an
# energy-only evaluation.
set -u
data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/mpole_water_dimer.xyz" "$data/mpole_water_dimer.prm" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }
below() { awk -v d="$1" -v t="$2" 'BEGIN {exit !(d != "" && d + 0 < t)}'; }
value() { awk -v n="$1" '$1 == n {print $2}' <<<"$2"; }

run() {  # extra keyword lines, probe options
  { cat "$data/mpole_water_dimer.key"; echo "POLARIZETERM NONE"; printf '%s\n' "$1"; } > mpole_water_dimer.key
  shift
  "$probe" mpole_water_dimer.xyz "$@" 2>/dev/null
}

out=$(run "" --gradient --fd); rc=$?
mpole=$(value Multipole "$out")
if [ $rc != 0 ]; then fail "all terms: status $rc"
elif [ -z "$mpole" ] || awk -v v="$mpole" 'BEGIN {exit !(v == 0)}'; then fail "no multipole energy:"$'\n'"$out"
elif ! below "$(value FD-max-deviation "$out")" 1e-6; then fail "all terms: FD deviation"$'\n'"$out"
else passed=$((passed + 1)); fi

out=$(run "MPOLETERM ONLY" --hessian --fd); rc=$?
if [ $rc != 0 ]; then fail "multipoles only: status $rc"
elif [ "$(value Multipole "$out")" != "$mpole" ]; then fail "multipoles only: energy"$'\n'"$out"
elif ! below "$(value FD-max-deviation "$out")" 1e-6; then fail "multipoles only: FD deviation"$'\n'"$out"
elif ! below "$(value FD-Hessian-max-deviation "$out")" 1e-5; then fail "multipoles only: Hessian"$'\n'"$out"
else passed=$((passed + 1)); fi

out=$(run $'MPOLETERM ONLY\nRXNFIELDTERM\nREACTIONFIELD 8.0 80.0 3'); rc=$?
rxn=$(value ReactionField "$out")
if [ $rc != 0 ]; then fail "reaction field: status $rc"
elif ! awk -v r="$rxn" 'BEGIN {exit !(r != "" && r + 0 < 0)}'; then fail "reaction field energy:"$'\n'"$out"
elif ! awk -v t="$(value Total "$out")" -v m="$mpole" -v r="$rxn" 'BEGIN {d = t - m - r; exit !(d * d < 1e-18)}'; then
  fail "reaction field total:"$'\n'"$out"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
