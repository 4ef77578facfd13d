#!/bin/bash
# The Ewald set-up of a real run: with EWALD in the keyword file and the
# verbose option the particle-mesh parameter table appears (cell edge 20,
# grid 24 from the density factor 1.2, or PME-GRID); a B-spline order above
# the limit stops the run with its message and a failure status.
set -u
gda="$1"; data="$2"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/ions_box.xyz" "$data/ions.prm" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

table() {
  printf '\n Smooth Particle Mesh Ewald Parameters :\n\n'
  printf '    Ewald Coefficient      Charge Grid Dimensions      B-Spline Order\n\n'
  printf '%s\n' "$1"
}

printf 'A-AXIS 20\nEWALD\n' > ions_box.key
out=$("$gda" ions_box.xyz ions.prm 200 -V </dev/null)
expected=$(table "          0.5446               24    24    24                 5")
if [[ "$out" != *"$expected"* ]]; then fail "default table missing:"$'\n'"$out"; else passed=$((passed + 1)); fi

printf 'A-AXIS 20\nEWALD\nEWALD-CUTOFF 9\nPME-GRID 30 40\nPME-ORDER 6\n' > ions_box.key
out=$("$gda" ions_box.xyz ions.prm 200 -V </dev/null)
expected=$(table "          0.4200               30    40    30                 6")
if [[ "$out" != *"$expected"* ]]; then fail "keyword table missing:"$'\n'"$out"; else passed=$((passed + 1)); fi

printf 'A-AXIS 20\nEWALD\nPME-ORDER 11\n' > ions_box.key
out=$("$gda" ions_box.xyz ions.prm 200 </dev/null); rc=$?
expected=" KEWALD  --  PME-ORDER 11 out of Range at Keyword Line 3; Only Values from 3 through 10 are Allowed"
if [[ "$out" != *"$expected"* ]]; then fail "order message missing:"$'\n'"$out"
elif [ $rc != 1 ]; then fail "order above the limit gave status $rc"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
