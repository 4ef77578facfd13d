#!/bin/bash
# The energy probe on a molecule of ours that carries every valence term, all
# restraint kinds, group weights and a copper centre: every component is
# printed, the total is their sum, and the analytic gradient agrees with
# central differences of the energy for all terms together and for each term
# alone (the term's switch keyword with ONLY).
set -u
data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/probe_molecule.xyz" "$data/probe_molecule.prm" "$data/probe_molecule.key" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

terms="Bond Angle StretchBend UreyBradley AngleAngle OutOfPlaneBend OutOfPlaneDistance ImproperDihedral
       ImproperTorsion Torsion PiOrbitalTorsion StretchTorsion TorsionTorsion Metal Restraint"

out=$("$probe" probe_molecule.xyz --gradient --fd 2>/dev/null); rc=$?
if [ $rc != 0 ]; then fail "probe: status $rc"
else
  for name in $terms; do
    value=$(awk -v n="$name" '$1 == n {print $2}' <<<"$out")
    if [ -z "$value" ] || awk -v v="$value" 'BEGIN {exit !(v == 0)}'; then fail "component $name missing or zero: '$value'"
    else passed=$((passed + 1)); fi
  done
  # The total is the sum of the printed components.
  if ! awk '$1 == "Total" {t = $2} NF == 2 && $1 != "Total" && $1 != "FD-max-deviation" {s += $2}
            END {d = t - s; if (d < 0) d = -d; exit !(d < 1e-8)}' <<<"$out"; then fail "total is not the sum:"$'\n'"$out"
  else passed=$((passed + 1)); fi
  # One gradient row per atom.
  if [ "$(awk 'NF == 4' <<<"$out" | wc -l)" != 12 ]; then fail "gradient rows:"$'\n'"$out"
  else passed=$((passed + 1)); fi
  dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
  if ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-6)}'; then fail "all terms: FD deviation '$dev'"
  else passed=$((passed + 1)); fi
fi

# One term at a time.
cp probe_molecule.key all_terms.key
for keyword in BONDTERM ANGLETERM STRBNDTERM UREYTERM ANGANGTERM OPBENDTERM OPDISTTERM IMPROPTERM IMPTORSTERM \
               TORSIONTERM PITORSTERM STRTORTERM TORTORTERM METALTERM RESTRAINTERM; do
  { cat all_terms.key; echo "$keyword ONLY"; } > probe_molecule.key
  out=$("$probe" probe_molecule.xyz --fd 2>/dev/null); rc=$?
  lines=$(grep -vc -e '^Total' -e '^FD-max-deviation' <<<"$out")
  dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
  if [ $rc != 0 ]; then fail "$keyword only: status $rc"
  elif [ "$lines" != 1 ]; then fail "$keyword only: components"$'\n'"$out"
  elif ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-6)}'; then fail "$keyword only: FD deviation '$dev'"
  else passed=$((passed + 1)); fi
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
