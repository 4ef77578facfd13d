#!/bin/bash
# The energy probe on an MMFF94 molecule of ours: every valence component is
# printed and non-zero, the analytic gradient agrees with central differences
# of the energy and the Hessian with central differences of the gradient.  Malformed copies of its force field stop the
# set-up with their listing and a non-zero status.  A butadiene's stretch-bend energy is the same in two numberings.
set -u
data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/mmff_probe.xyz" "$data/mmff_probe.key" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

cp "$data/mmff_probe.prm" .
out=$("$probe" mmff_probe.xyz --gradient --hessian --fd 2>/dev/null); rc=$?
if [ $rc != 0 ]; then fail "probe: status $rc"
else
  for name in Bond Angle StretchBend OutOfPlaneBend Torsion VanDerWaals; do
    value=$(awk -v n="$name" '$1 == n {print $2}' <<<"$out")
    if [ -z "$value" ] || awk -v v="$value" 'BEGIN {exit !(v == 0)}'; then fail "component $name missing or zero: '$value'"
    else passed=$((passed + 1)); fi
  done
  for label in FD-max-deviation FD-Hessian-max-deviation; do
    dev=$(awk -v l="$label" '$1 == l {print $2}' <<<"$out")
    if ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-6)}'; then fail "$label '$dev'"
    else passed=$((passed + 1)); fi
  done
fi

# Each malformed force field (a sed edit of ours) and a line its listing must hold.
check_stop() {
  local edit="$1" expected="$2"
  sed "$edit" "$data/mmff_probe.prm" > mmff_probe.prm
  err=$("$probe" mmff_probe.xyz 2>&1 >/dev/null); rc=$?
  if [ $rc = 0 ]; then fail "$edit: status 0"
  elif ! grep -qxF -- "$expected" <<<"$err"; then fail "$edit: no line '$expected' in"$'\n'"$err"
  else passed=$((passed + 1)); fi
}
line=$(grep -n '^mmffbond     1    6 ' "$data/mmff_probe.prm" | cut -d: -f1)
check_stop 's/^mmffbond     1    6 /mmffbond     1  150 /' \
  " READPRM  --  MMFFBOND 150 out of Range at Line $line; Only Atom Classes from 1 through 100 are Allowed"
# An MMFF94 record whose type is left out or lies outside the set the tables
# hold is refused, not passed over for another parameter.
check_stop 's/^\(mmffbond     1    6     5.050    1.418\)    0$/\1/' \
  " READPRM  --  MMFFBOND 1    6     5.050    1.418 Lacks a Required Value at Line $line; Only Bond Types 0 and 1 are Allowed"
angle_line=$(grep -n '^mmffangle    6    1   15 ' "$data/mmff_probe.prm" | cut -d: -f1)
check_stop 's/^\(mmffangle    6    1   15     0.900    110.00\)    0$/\1    9/' \
  " READPRM  --  MMFFANGLE 9 out of Range at Line $angle_line; Only Angle Types from 0 through 8 are Allowed"
check_stop 's/^\(mmffbond     1    6 .*\)    0$/\1    2/' \
  " MECHANIC  --  Some Keyword or Parameter Values were Refused"
check_stop 's/^atom     15   15 /atom     15  150 /' \
  " MECHANIC  --  Atom     8-S   is outside the MMFF94 Tables:  Class   150  Atomic Number    16  Type    15"
check_stop '/^mmffcovrad   1 /d' " Bond            1-C       9-H             1    5"
check_stop '/^mmffcovrad   1 /d' " MECHANIC  --  Some Required Potential Energy Parameters are Undefined"

# Butadiene C4-C1-C2-C3 with its central bond flagged, in two numberings: as
# given (every angle at the central bond lists the flagged bond first) and
# renumbered 1->3, 2->4, 3->2, 4->1 (it comes second).  The stretch-bend energy
# does not depend on the numbering.
mkdir -p butadiene && cd butadiene || exit 1
cp "$data/mmff_butadiene.xyz" a.xyz
cp "$data/mmff_butadiene.prm" .
printf 'mmff-pibond 1 2\nstrbndterm only\n' > a.key
awk 'BEGIN { m[1] = 3; m[2] = 4; m[3] = 2; m[4] = 1 }
     function r(i) { return (i in m) ? m[i] : i }
     NR == 1 { print; next }
     { line = sprintf("%6d  %-3s%12s%12s%12s%6d", r($1), $2, $3, $4, $5, $6)
       for (k = 7; k <= NF; ++k) line = line sprintf("%6d", r($k))
       rows[r($1)] = line }
     END { for (i = 1; i <= NR - 1; ++i) print rows[i] }' a.xyz > b.xyz
printf 'mmff-pibond 3 4\nstrbndterm only\n' > b.key
ea=$("$probe" a.xyz mmff_butadiene.prm 2>/dev/null | awk '$1 == "StretchBend" {print $2}')
eb=$("$probe" b.xyz mmff_butadiene.prm 2>/dev/null | awk '$1 == "StretchBend" {print $2}')
if awk -v a="$ea" -v b="$eb" 'BEGIN {exit !(a != "" && b != "" && a != 0 && (a - b)^2 < 1e-18)}'; then
  passed=$((passed + 1))
else fail "butadiene stretch-bend depends on the numbering: '$ea' and '$eb'"; fi
cd ..

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
