#!/bin/bash
# Bad inputs to an argon annealing run, one table row each: the run stops with
# its message and status 1 before any trial file is written, or (rows with
# status 0) ends soundly with the message and the trial file.  Then bad
# keyword values and records for our other fixtures, through the energy
# probe, which sets up the force field as the program does.  The timeout only
# turns a run that never ends into a failure; it measures nothing.
set -u
gda="$1"; data="$2"; probe="$3/tests/energy_probe"
examples="$data/../../examples"
scratch=$(mktemp -d); trap 'chmod -R u+rwx "$scratch"; rm -rf "$scratch"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

# Our argon force field, so that record lines are known: VDW is line 9.
write_prm() {
  cat > argon.prm <<'PRM'
forcefield              ARGON-TEST

vdwtype                 GAUSSIAN
gausstype               LJ-2
radiusrule              ARITHMETIC
radiustype              SIGMA
radiussize              DIAMETER
atom      1    1    Ar    "Argon"                      18    39.948    0
vdw       1               3.4050     0.2381
PRM
}

# row NAME STATUS TRIAL-FILE(yes/no) MESSAGE-REGEX SETUP [BETA-START BETA-STOP]
# SETUP is run in a fresh folder holding argon13.xyz and argon.prm.  With
# exact=yes the message is one whole line as written, not a pattern.
exact=no
row() {
  local name="$1" status="$2" trial="$3" message="$4" setup="$5" start="${6:-0.01}" stop="${7:-1e10}"
  local dir="$scratch/$name" rc out
  mkdir -p "$dir" && cd "$dir" || return
  cp "$examples/argon13.xyz" . && write_prm
  eval "$setup"
  out=$(timeout 600 "$gda" argon13.xyz argon.prm 5 1 N "$start" "$stop" </dev/null 2>&1); rc=$?
  cd "$scratch" || return
  if [ "$rc" != "$status" ]; then fail "$name: exit status $rc, expected $status"$'\n'"$out"; return; fi
  if [ "$exact" = yes ]; then grep -qxF -- "$message" <<<"$out"; else grep -qE -- "^$message\$" <<<"$out"; fi ||
    { fail "$name: no line '$message' in"$'\n'"$out"; return; }
  if [ "$status" = 1 ] && ! grep -qx " VARNOS is Unable to Continue; Terminating the Current Calculation" <<<"$out"; then
    fail "$name: no termination line"; return
  fi
  local have=no
  [ -e "$dir/argon13.001" ] && have=yes
  if [ "$have" != "$trial" ]; then fail "$name: trial file present: $have, expected $trial"; return; fi
  passed=$((passed + 1))
}

keys() { printf '%s\n' "$@" > argon13.key; }

row "atom far away" 0 yes " TNCG  --  Incomplete Convergence due to IntplnErr" \
  "sed -i '3s/2.925685/2147483648.0/' argon13.xyz"
row "thread count beyond the machine" 0 yes \
  " GETKEY  --  OPENMP-THREADS 100000 Exceeds the Limit of ([0-9]+) \(4 per Processor\); Using \1 Threads" \
  "keys 'OPENMP-THREADS 100000' NEIGHBOR-LIST"
row "thread count beyond 64 bits" 0 yes \
  " GETKEY  --  OPENMP-THREADS 99999999999999999999 Exceeds the Limit of ([0-9]+) \(4 per Processor\); Using \1 Threads" \
  "keys 'OPENMP-THREADS 99999999999999999999'"
row "digits beyond 32 bits" 1 no \
  " CONTROLKEYS  --  DIGITS 2147483648 out of Range; Only Values through 10 are Allowed" "keys 'DIGITS 2147483648'"
row "digits beyond what is read back" 1 no \
  " CONTROLKEYS  --  DIGITS 11 out of Range; Only Values through 10 are Allowed" "keys 'DIGITS 11'"
row "reversed annealing range" 1 no \
  " GAUSSANNEAL  --  Initial Beta of 1.0000E\+10 is not Below the Final Beta of 1.0000E-02" ":" 1e10 0.01
row "zero cut-off" 1 no " CUTOFFKEYS  --  Cut-off Distance is not Positive in Keyword Line :" "keys 'CUTOFF 0'"
row "negative cut-off" 1 no " CUTOFF -5" "keys 'CUTOFF -5'"
row "negative list cut-off" 1 no " VDW-CUTOFF -3" "keys 'VDW-CUTOFF -3' NEIGHBOR-LIST"
row "parameter file is a folder" 1 no " GETPRM  --  Unable to Open the File argon.prm" "rm argon.prm; mkdir argon.prm"
row "keyword file is a folder" 1 no " GETKEY  --  Unable to Open the File argon13.key" "mkdir argon13.key"
if [ "$(id -u)" != 0 ]; then  # the superuser reads any file
  row "parameter file without read permission" 1 no " GETPRM  --  Unable to Open the File argon.prm" \
    "chmod a-r argon.prm"
fi
row "atom type beyond 32 bits" 1 no " READPRM  --  Too many Atom Types; Increase MAXTYP" \
  "sed -i 's/^atom      1 /atom 2147483648 /' argon.prm"
row "van der Waals class beyond 32 bits" 1 no \
  " READPRM  --  Number 99999999999 out of Range in VDW Record at Line 9" \
  "sed -i 's/^vdw       1 /vdw 99999999999 /' argon.prm"
row "keyword van der Waals class beyond 32 bits" 1 no \
  " KVDW  --  Only Atom Classes through1000 are Allowed" "keys 'VDW 99999999999 3.4 0.2'"
row "bonded atom beyond 32 bits" 1 no " READXYZ  --  Error in Coordinate File at Atom     1" \
  "sed -i '2s/\$/ 99999999999/' argon13.xyz"
row "negative A-AXIS" 1 no " UNITCELL  --  Cell Edges and Angles do not Define a Periodic Cell" "keys 'A-AXIS -20'"

# Values that would change the run without a word stop it at set-up, the
# keyword (or record) and its line named.
exact=yes
row "random seed beyond 32 bits" 1 no \
  " CONTROLKEYS  --  RANDOMSEED 2147483648 out of Range at Keyword Line 1; Only Values from -2147483648 through 2147483647 are Allowed" \
  "keys 'RANDOMSEED 2147483648'"
row "random seed that is no number" 1 no " CONTROLKEYS  --  RANDOMSEED abc is not an Integer at Keyword Line 2" \
  "keys NEIGHBOR-LIST 'RANDOMSEED abc'"
row "no threads" 1 no \
  " GETKEY  --  OPENMP-THREADS 0 out of Range at Keyword Line 1; Only Values from 1 are Allowed" \
  "keys 'OPENMP-THREADS 0'"
row "negative thread count" 1 no \
  " GETKEY  --  OPENMP-THREADS -5 out of Range at Keyword Line 1; Only Values from 1 are Allowed" \
  "keys 'OPENMP-THREADS -5'"
row "van der Waals coupling below 0" 1 no \
  " KMUTATE  --  VDW-LAMBDA -1 out of Range at Keyword Line 1; Only Values from 0 through 1 are Allowed" \
  "keys 'VDW-LAMBDA -1'"
row "van der Waals coupling above 1" 1 no \
  " KMUTATE  --  VDW-LAMBDA 2 out of Range at Keyword Line 1; Only Values from 0 through 1 are Allowed" \
  "keys 'VDW-LAMBDA 2'"
row "malformed number in a parameter record" 1 no " READPRM  --  Unreadable Value abc in VDW Record at Line 9" \
  "sed -i 's/^vdw       1 .*/vdw       1               abc/' argon.prm"
row "absurd van der Waals radius" 1 no \
  " READPRM  --  Van der Waals Radius 1e+10 out of Range in VDW Record at Line 9" \
  "sed -i 's/3.4050/1e10/' argon.prm"
row "absurd cell with Ewald summation" 1 no \
  " UNITCELL  --  A-AXIS 1e300 out of Range at Keyword Line 1; Only Edges through 1000000 Angstroms are Allowed" \
  "keys 'A-AXIS 1e300' EWALD"
row "position restraint on a coordinate that is no number" 1 no \
  " KGEOM  --  Non-Finite Value nan in RESTRAIN-POSITION Record at Keyword Line 1; Record Ignored" \
  "keys 'RESTRAIN-POSITION 1 0.0 nan 0.0'"
row "angle restraint on one atom" 1 no \
  " KGEOM  --  Atom Number 1 Repeated in RESTRAIN-ANGLE Record at Keyword Line 1; Record Ignored" \
  "keys 'RESTRAIN-ANGLE 1 1 1'"
row "torsion restraint on one atom" 1 no \
  " KGEOM  --  Atom Number 1 Repeated in RESTRAIN-TORSION Record at Keyword Line 1; Record Ignored" \
  "keys 'RESTRAIN-TORSION 1 1 1 1'"
row "distance restraint of an atom to itself" 1 no \
  " KGEOM  --  Atom Number 1 Repeated in RESTRAIN-DISTANCE Record at Keyword Line 1; Record Ignored" \
  "keys 'RESTRAIN-DISTANCE 1 1'"

# probe_row NAME STATUS MESSAGE XYZ PRM KEY-LINES [PROBE-OPTIONS...]: the
# probe on a fixture of tests/data (the XYZ file given as written by SETUP
# when it is not there), the key file holding the fixture's own keyword file
# (when there is one) and then KEY-LINES (lines separated by ';'); the
# message is one whole line; a stop ends with the termination line.
probe_row() {
  local name="$1" status="$2" message="$3" xyz="$4" prm="$5" extra="$6" dir="$scratch/probe-$1" rc out
  shift 6
  mkdir -p "$dir" && cd "$dir" || return
  [ -e "$data/$xyz" ] && cp "$data/$xyz" .
  cp "$data/$prm" .
  local base="${xyz%.xyz}"
  { [ -e "$data/$base.key" ] && cat "$data/$base.key"; [ -n "$extra" ] && tr ';' '\n' <<<"$extra"; } > "$base.key"
  [ -e "$xyz" ] || "$xyz_writer" "$xyz"
  out=$(timeout 600 "$probe" "$xyz" "$prm" "$@" </dev/null 2>&1); rc=$?
  cd "$scratch" || return
  if [ "$rc" != "$status" ]; then fail "$name: exit status $rc, expected $status"$'\n'"$out"; return; fi
  if ! grep -qxF -- "$message" <<<"$out"; then fail "$name: no line '$message' in"$'\n'"$out"; return; fi
  if [ "$status" = 1 ] && ! grep -qx " VARNOS is Unable to Continue; Terminating the Current Calculation" <<<"$out"; then
    fail "$name: no termination line"; return
  fi
  passed=$((passed + 1))
}
# Two argon atoms d Angstrom apart (the coordinate file argon_pair_<d>.xyz).
argon_pair() {
  local d="${1#argon_pair_}"; d="${d%.xyz}"
  printf '     2  argon pair\n     1  Ar  0.0 0.0 0.0  1\n     2  Ar  %s 0.0 0.0  1\n' "$d" > "$1"
}
xyz_writer=argon_pair

box="A-AXIS 10;EWALD;VDWTERM NONE"
for alpha in 0 -1 100 1e300; do
  probe_row "Ewald coefficient $alpha" 1 \
    " KEWALD  --  EWALD-ALPHA $alpha out of Range at Keyword Line 4; Only Values above 0 through 10 are Allowed" \
    ions_box.xyz ions.prm "$box;EWALD-ALPHA $alpha"
done
probe_row "Ewald cut-off of a millionth" 1 \
  " CUTOFFKEYS  --  EWALD-CUTOFF 1e-6 out of Range at Keyword Line 4; Only Ewald Cut-offs from 1 Angstrom are Allowed" \
  ions_box.xyz ions.prm "$box;EWALD-CUTOFF 1e-6"
probe_row "charge grid beyond the largest" 0 \
  " KEWALD  --  Warning, Charge Grid of 100000 x 12 x 12 Points Exceeds 250 Points along an Axis; Using 250 x 12 x 12, which may give Poor Accuracy" \
  ions_box.xyz ions.prm "$box;PME-GRID 100000 12 12"
# The water dimer's keyword file has 14 lines; the lines given follow.
water() { probe_row "$1" 1 "$2" mpole_water_dimer.xyz mpole_water_dimer.prm "$3"; }
water "unknown polarization" " FFKEYLINE  --  Unknown Polarization Type:  POLARIZATION OPT" "POLARIZATION OPT"
water "misspelt polarization" " FFKEYLINE  --  Unknown Polarization Type:  POLARIZATION MUTAL" "polarization mutal"
water "no convergence limit" " FFKEYLINE  --  Value not Positive:  POLAR-EPS 0" "POLAR-EPS 0"
water "no iterations" " FFKEYLINE  --  Value not Positive:  POLAR-ITER 0" "POLAR-ITER 0"
water "too few iterations" " INDUCE  --  Induced Dipoles not Converged in 2 Iterations (POLAR-ITER); the Run Stops" \
  "POLAR-ITER 2"
water "frame z atom is the site" \
  " KMPOLE  --  Frame Atom 1 is the Site Itself in MULTIPOLE Record at Keyword Line 15; Record Ignored" \
  "multipole -1 1 2 -0.5;0 0 0.15;0.4;0 -0.6;0 0 0.2"
water "frame z and x atoms coincide" \
  " KMPOLE  --  Frame Atom 2 Named Twice in MULTIPOLE Record at Keyword Line 15; Record Ignored" \
  "multipole -1 2 2 -0.5;0 0 0.15;0.4;0 -0.6;0 0 0.2"
water "multipole record cut off by the end of the file" \
  " KMPOLE  --  Line 17 Missing or Unreadable in MULTIPOLE Record at Keyword Line 15; Record Ignored" \
  "multipole -1 2 3 -0.5;0 0 0.15"
water "comment line inside a multipole record" \
  " KMPOLE  --  Line 16 Missing or Unreadable in MULTIPOLE Record at Keyword Line 15; Record Ignored" \
  "multipole 1 -2 -2 -0.5;# dipole;0 0 0.15;0.4;0 -0.6;0 0 0.2"
# Finite values too large for the probe's listing end it as a total that is
# not a number ends the program.
probe_row "energy beyond the listing" 1 " ENERGY  --  Illegal Value for the Total Potential Energy" \
  argon_pair_0.01.xyz argon.prm ""
probe_row "gradient beyond the listing" 1 " GRADIENT  --  Illegal Value for the Total Potential Energy" \
  argon_pair_0.0135.xyz argon.prm "" --gradient

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
