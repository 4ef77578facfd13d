#!/bin/bash
# Electrostatic energies of small fixtures of ours against reference values
# computed independently (another implementation of the same models, with the
# Coulomb constant of that calculation set through ELECTRIC): permanent
# multipoles and direct and mutual induced dipoles of an ethanol dimer (1-4
# and 1-5 scale factors, 1-4 pairs inside a polarisation group) and of
# molecules in every local-frame kind, the same three on a periodic water box
# by particle-mesh Ewald, point charges by particle-mesh Ewald, buffered
# charges with scaled 1-4 pairs on a zwitterion, and the OBC
# and HCT generalized Born energies with their surface term.  The energies
# agree to 1e-8 relative; the analytic gradients of the induced-dipole and
# Born-radius cases agree with central differences of the energy.
set -u
data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for f in ethanol_dimer.xyz ethanol_dimer.prm mpole_frames.xyz mpole_frames.prm mpole_water_box.xyz \
         mpole_water_dimer.prm ions_box.xyz ions.prm carbonyls.xyz carbonyls.prm buffered_charges.xyz \
         buffered_charges.prm; do cp "$data/$f" .; done
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

k1=332.06371329919216   # Coulomb constants of the reference calculations
k2=332.0637786806883
mpole="mpole-14-scale 0.4;mpole-15-scale 0.8;polar-eps 1e-10;mpoleterm only"
pme="a-axis 9.3;ewald;ewald-cutoff 4.5;ewald-alpha 0.45;pme-grid 72 72 72;pme-order 5"
# structure | keyword lines (';' separates lines) | component | reference | check the gradient
cases="ethanol_dimer|parameters ethanol_dimer;$mpole;polarizeterm none|Multipole|-1.7616638821|
ethanol_dimer|parameters ethanol_dimer;$mpole;polarizeterm;polarization direct|Polarization|-0.5663030914|fd
ethanol_dimer|parameters ethanol_dimer;$mpole;polarizeterm;polarization mutual|Polarization|-0.3622635019|fd
mpole_frames|parameters mpole_frames;$mpole;polarizeterm none|Multipole|6.6199590704|
mpole_frames|parameters mpole_frames;$mpole;polarizeterm;polarization direct|Polarization|-2.7898335086|
mpole_frames|parameters mpole_frames;$mpole;polarizeterm;polarization mutual|Polarization|-0.8970314816|fd
mpole_water_box|parameters mpole_water_dimer;$mpole;$pme;polarizeterm none|Multipole|-45.1792048577|
mpole_water_box|parameters mpole_water_dimer;$mpole;$pme;polarizeterm;polarization direct|Polarization|-52.6007813411|
mpole_water_box|parameters mpole_water_dimer;$mpole;$pme;polarizeterm;polarization mutual|Polarization|-45.9641465112|
buffered_charges|parameters buffered_charges;electric 332.0716;chg-buffer 0.05;chg-14-scale 0.75;chargeterm only|Charge|1.6056868006|fd
ions_box|parameters ions;chargeterm only;a-axis 20;ewald;ewald-cutoff 9;ewald-alpha 0.35;pme-grid 96 96 96|Charge|-685.8349411631|
carbonyls|parameters carbonyls;solvate obc;solvateterm only|Solvation|-11.4063758106|fd
carbonyls|parameters carbonyls;electric $k2;solvate hct;solvateterm only|Solvation|-11.2247488111|fd"

while IFS='|' read -r xyz keys name ref fd; do
  { echo "electric $k1"; tr ';' '\n' <<<"$keys"; echo; } > "$xyz.key"
  out=$("$probe" "$xyz.xyz" ${fd:+--fd} 2>/dev/null); rc=$?
  value=$(awk -v n="$name" '$1 == n {print $2}' <<<"$out")
  dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
  label="$xyz ($keys) $name"
  if [ $rc != 0 ]; then fail "$label: status $rc"
  elif ! awk -v v="$value" -v r="$ref" 'BEGIN {d = v - r; if (d < 0) d = -d; a = r < 0 ? -r : r;
                                               exit !(v != "" && d <= 1e-8 * (a > 1 ? a : 1))}'; then
    fail "$label: $value, reference $ref"
  elif [ -n "$fd" ] && ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-6)}'; then
    fail "$label: FD deviation '$dev'"
  else passed=$((passed + 1)); fi
done <<<"$cases"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
