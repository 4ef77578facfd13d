#!/bin/bash
# The energy probe's dense Hessian of the probe molecule with every valence
# term and every restraint kind under group weights, against central
# differences of the gradient.  Left out: the copper ligand-field term, which
# adds nothing to the Hessian, and the anharmonic out-of-plane distance
# coefficients, whose curvature its rows leave out.
set -u
data="$2"; build="$3"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/probe_molecule.xyz" "$data/probe_molecule.prm" .
{ grep -iv '^metalterm' "$data/probe_molecule.key"
  printf '%s\n' "opdist-cubic 0" "opdist-quartic 0" "opdist-pentic 0" "opdist-sextic 0"; } > probe_molecule.key

out=$("$build/tests/energy_probe" probe_molecule.xyz --hessian --fd 2>/dev/null); rc=$?
[ $rc = 0 ] || { echo "probe: status $rc"; exit 1; }
for term in ImproperDihedral ImproperTorsion Torsion PiOrbitalTorsion StretchTorsion TorsionTorsion Restraint; do
  awk -v t="$term" '$1 == t && $2 + 0 != 0 {found = 1} END {exit !found}' <<<"$out" ||
    { echo "no $term energy:"$'\n'"$out"; exit 1; }
done
dev=$(awk '$1 == "FD-Hessian-max-deviation" {print $2}' <<<"$out")
awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-7)}' || { echo "FD deviation '$dev'"; exit 1; }
echo "passed: deviation $dev"
