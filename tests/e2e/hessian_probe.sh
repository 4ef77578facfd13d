#!/bin/bash
# The energy probe's dense Hessian, unpacked from the packed form, on our
# probe molecule with the bond, angle, stretch-bend, Urey-Bradley,
# angle-angle, out-of-plane bend and out-of-plane distance terms (group
# weights included; the out-of-plane distance without its anharmonic
# coefficients, whose curvature the rows leave out): symmetric, one row per
# coordinate, and equal to central differences of the gradient.
set -u
data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/probe_molecule.xyz" "$data/probe_molecule.prm" .
{ cat "$data/probe_molecule.key"
  printf '%s\n' "bondterm only" angleterm strbndterm ureyterm angangterm opbendterm opdistterm \
                "opdist-cubic 0" "opdist-quartic 0"; } > probe_molecule.key
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

out=$("$probe" probe_molecule.xyz --hessian --fd 2>/dev/null); rc=$?
if [ $rc != 0 ]; then fail "probe: status $rc"
else
  if [ "$(awk '$1 == "Hessian" {print $2}' <<<"$out")" != 36 ]; then fail "Hessian size:"$'\n'"$out"
  else passed=$((passed + 1)); fi
  rows=$(awk 'NF == 36' <<<"$out")
  if [ "$(wc -l <<<"$rows")" != 36 ]; then fail "Hessian rows:"$'\n'"$out"
  else passed=$((passed + 1)); fi
  # Symmetric, and not empty.
  if ! awk '{for (c = 1; c <= NF; ++c) {h[NR, c] = $c; if ($c != 0) nz++}}
            END {for (r = 1; r <= NR; ++r) for (c = 1; c <= NR; ++c) if (h[r, c] != h[c, r]) exit 1; exit !(nz > 100)}' \
       <<<"$rows"; then fail "Hessian not symmetric or empty"
  else passed=$((passed + 1)); fi
  dev=$(awk '$1 == "FD-Hessian-max-deviation" {print $2}' <<<"$out")
  if ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-7)}'; then fail "FD deviation '$dev'"
  else passed=$((passed + 1)); fi
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
