#!/bin/bash
# A charged cluster of ours: eight ions of charge +1 and -1 anneal with the
# smoothed charge energies in the status rows and end in a compact cluster
# whose trial file the energy probe evaluates, with an analytic gradient
# that agrees with central differences; and a periodic rock-salt cell under
# Ewald summation (with replica cells) gives the Madelung energy and a
# gradient of the charge term alone that agrees with differences.
set -u
gda="$1"; data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/ions.xyz" "$data/ions.prm" "$data/ions_box.xyz" .
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then passed=$((passed + 1)); else fail "$1"; fi; }

"$gda" ions.xyz 5 1 N 0.01 1e10 </dev/null > run.out; rc=$?
check "annealing run ends with status $rc" '[ $rc = 0 ]'
# The first and last status rows: the smoothed energy falls as the ions gather.
first=$(awk '$1 == 0 && NF >= 5 {print $3; exit}' run.out)
last=$(awk '/Success *$/ {e = $3} END {print e}' run.out)
check "status energies '$first' to '$last' do not fall below -500" \
  'awk -v a="$first" -v b="$last" "BEGIN {exit !(a != \"\" && b != \"\" && b < -500 && b < a)}"'
check "no global minimum printed" 'grep -q "Global Energy Minimum for Trial   1 :" run.out'

out=$("$probe" ions.001 ions.prm --gradient --fd 2>/dev/null); rc=$?
check "probe of the trial file ends with status $rc" '[ $rc = 0 ]'
charge=$(awk '$1 == "Charge" {print $2}' <<<"$out")
check "charge energy of the cluster '$charge'" 'awk -v c="$charge" "BEGIN {exit !(c != \"\" && c < -500)}"'
dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
check "cluster gradient deviation '$dev'" 'awk -v d="$dev" "BEGIN {exit !(d != \"\" && d + 0 < 1e-6)}"'

# One conventional rock-salt cell, a = 5.64: -4 f M / (a/2).
printf 'A-AXIS 5.64\nEWALD\nPME-GRID 16\nPME-ORDER 6\nCHARGETERM ONLY\n' > ions_box.key
out=$("$probe" ions_box.xyz ions.prm --gradient --fd 2>/dev/null); rc=$?
check "probe of the periodic cell ends with status $rc" '[ $rc = 0 ]'
charge=$(awk '$1 == "Charge" {print $2}' <<<"$out")
madelung=$(awk 'BEGIN {printf "%.6f", -4 * 332.063714 * 1.747564594633 / 2.82}')
check "rock-salt cell charge energy '$charge', Madelung $madelung" \
  'awk -v c="$charge" -v m="$madelung" "BEGIN {d = (c - m) / m; if (d < 0) d = -d; exit !(c != \"\" && d < 1e-4)}"'
dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
check "periodic gradient deviation '$dev'" 'awk -v d="$dev" "BEGIN {exit !(d != \"\" && d + 0 < 1e-6)}"'

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
