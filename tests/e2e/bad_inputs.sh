#!/bin/bash
# Bad inputs to an argon annealing run, one table row each: the run stops with
# its message and status 1 before any trial file is written, or (rows with
# status 0) ends soundly with the message and the trial file.  Then bad
# keyword values and records for our other fixtures, through the energy
# probe, which sets up the force field as the program does.  A stop is checked
# whole: its message, and the closing line before the termination line, which
# names the cause (the message itself when the run stops at once; set-up that
# reports every refused value first closes with MECHANIC's line, given as
# close="..." before the row).  The timeout only turns a run that never ends
# into a failure; it measures nothing.
set -u
gda="$1"; data="$2"; probe="$3/tests/energy_probe"
examples="$data/../../examples"
scratch=$(mktemp -d); trap 'chmod -R u+rwx "$scratch"; rm -rf "$scratch"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
refused=" MECHANIC  --  Some Keyword or Parameter Values were Refused"
termination=" VARNOS is Unable to Continue; Terminating the Current Calculation"

# matches TEXT WANTED: one whole line, as written (exact=yes) or as a pattern.
matches() {
  if [ "$exact" = yes ]; then grep -qxF -- "$2" <<<"$1"; else grep -qE -- "^$2\$" <<<"$1"; fi
}
# closes NAME OUTPUT MESSAGE: the output ends with the termination line, and
# the line before it is $close (or the message); false after a FAIL line.
closes() {
  local last before
  last=$(awk 'NF {before = last; last = $0} END {print last}' <<<"$2")
  before=$(awk 'NF {before = last; last = $0} END {print before}' <<<"$2")
  if [ "$last" != "$termination" ]; then fail "$1: no termination line at the end"$'\n'"$2"; return 1; fi
  if ! matches "$before" "${close:-$3}"; then
    fail "$1: closing line '$before', expected '${close:-$3}'"$'\n'"$2"; return 1
  fi
}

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
# exact=yes the message is one whole line as written, not a pattern.  In the
# parameter file above, VDW is line 9 and the settings lines 3 to 7.
exact=no
row() {
  local name="$1" status="$2" trial="$3" message="$4" setup="$5" start="${6:-0.01}" stop="${7:-1e10}"
  local dir="$scratch/$name" rc out
  mkdir -p "$dir" && cd "$dir" || return
  cp "$examples/argon13.xyz" . && write_prm
  eval "$setup"
  out=$(timeout 600 "$gda" argon13.xyz argon.prm "${width:-5}" "${trials:-1}" N "$start" "$stop" </dev/null 2>&1); rc=$?
  cd "$scratch" || return
  if [ "$rc" != "$status" ]; then fail "$name: exit status $rc, expected $status"$'\n'"$out"; return; fi
  matches "$out" "$message" || { fail "$name: no line '$message' in"$'\n'"$out"; return; }
  if [ "$status" = 1 ]; then closes "$name" "$out" "$message" || return; fi
  local have=no
  [ -e "$dir/argon13.001" ] && have=yes
  if [ "$have" != "$trial" ]; then fail "$name: trial file present: $have, expected $trial"; return; fi
  passed=$((passed + 1))
}

keys() { printf '%s\n' "$@" > argon13.key; }

row "atom far away" 1 no \
  " READXYZ  --  Error in Coordinate File at Atom     2: 2147483648\.0 out of Range at Line 3; Only Coordinates from -1000000 through 1000000 Angstroms are Allowed" \
  "sed -i '3s/2.925685/2147483648.0/' argon13.xyz"
row "coordinate near the double range" 1 no \
  " READXYZ  --  Error in Coordinate File at Atom     2: 1e300 out of Range at Line 3; Only Coordinates from -1000000 through 1000000 Angstroms are Allowed" \
  "sed -i '3s/2.925685/1e300/' argon13.xyz"
close=$refused row "atom mass near the double range" 1 no \
  " READPRM  --  ATOM 1e308 out of Range at Line 8; Only Masses from 0 through 1000000 amu are Allowed" \
  "sed -i 's/39.948/1e308/' argon.prm"
row "thread count beyond the machine" 0 yes \
  " GETKEY  --  OPENMP-THREADS 100000 Exceeds the Limit of ([0-9]+) \(4 per Processor\); Using \1 Threads" \
  "keys 'OPENMP-THREADS 100000' NEIGHBOR-LIST"
close=$refused row "thread count beyond 64 bits" 1 no \
  " GETKEY  --  OPENMP-THREADS 99999999999999999999 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are Allowed" \
  "keys 'OPENMP-THREADS 99999999999999999999'"
close=$refused row "digits beyond 32 bits" 1 no \
  " CONTROLKEYS  --  DIGITS 2147483648 out of Range at Keyword Line 1; Only Values from 0 through 10 are Allowed" \
  "keys 'DIGITS 2147483648'"
close=$refused row "digits beyond what is read back" 1 no \
  " CONTROLKEYS  --  DIGITS 11 out of Range at Keyword Line 1; Only Values from 0 through 10 are Allowed" \
  "keys 'DIGITS 11'"
row "reversed annealing range" 1 no \
  " GAUSSANNEAL  --  Initial Beta of 1.0000E\+10 is not Below the Final Beta of 1.0000E-02" ":" 1e10 0.01
close=$refused row "zero cut-off" 1 no \
  " CUTOFFKEYS  --  CUTOFF 0 out of Range at Keyword Line 1; Only Values above 0 are Allowed" "keys 'CUTOFF 0'"
close=$refused row "negative cut-off" 1 no \
  " CUTOFFKEYS  --  CUTOFF -5 out of Range at Keyword Line 1; Only Values above 0 are Allowed" "keys 'CUTOFF -5'"
close=$refused row "negative list cut-off" 1 no \
  " CUTOFFKEYS  --  VDW-CUTOFF -3 out of Range at Keyword Line 1; Only Values above 0 are Allowed" \
  "keys 'VDW-CUTOFF -3' NEIGHBOR-LIST"
row "parameter file is a folder" 1 no " GETPRM  --  Unable to Open the File argon.prm" "rm argon.prm; mkdir argon.prm"
row "keyword file is a folder" 1 no " GETKEY  --  Unable to Open the File argon13.key" "mkdir argon13.key"
if [ "$(id -u)" != 0 ]; then  # the superuser reads any file
  row "parameter file without read permission" 1 no " GETPRM  --  Unable to Open the File argon.prm" \
    "chmod a-r argon.prm"
fi
close=$refused row "atom type beyond 32 bits" 1 no " READPRM  --  ATOM 2147483648 out of Range at Line 8; Only Atom Types from 0 through 4999 are Allowed" \
  "sed -i 's/^atom      1 /atom 2147483648 /' argon.prm"
close=$refused row "van der Waals class beyond 32 bits" 1 no \
  " READPRM  --  VDW 99999999999 out of Range at Line 9; Only Atom Classes or Types from 0 through 5000 are Allowed" \
  "sed -i 's/^vdw       1 /vdw 99999999999 /' argon.prm"
close=$refused row "keyword van der Waals class beyond 32 bits" 1 no \
  " KVDW  --  VDW 99999999999 out of Range at Keyword Line 1; Only Atom Classes from 1 through 1000 are Allowed" \
  "keys 'VDW 99999999999 3.4 0.2'"
row "bonded atom beyond 32 bits" 1 no \
  " READXYZ  --  Error in Coordinate File at Atom     1: 99999999999 out of Range at Line 2; Only Values from -2147483648 through 2147483647 are Allowed" \
  "sed -i '2s/\$/ 99999999999/' argon13.xyz"
close=$refused row "negative A-AXIS" 1 no \
  " UNITCELL  --  A-AXIS -20 out of Range at Keyword Line 1; Only Edges above 0 through 1000000 Angstroms are Allowed" \
  "keys 'A-AXIS -20'"

# Values that would change the run without a word stop it at set-up, the
# keyword (or record) and its line named.
exact=yes
close=$refused row "random seed beyond 32 bits" 1 no \
  " CONTROLKEYS  --  RANDOMSEED 2147483648 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are Allowed" \
  "keys 'RANDOMSEED 2147483648'"
close=$refused row "random seed below 1" 1 no \
  " CONTROLKEYS  --  RANDOMSEED 0 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are Allowed" \
  "keys 'RANDOMSEED 0'"
close=$refused row "random seed that is no number" 1 no " CONTROLKEYS  --  RANDOMSEED abc is not an Integer at Keyword Line 2" \
  "keys NEIGHBOR-LIST 'RANDOMSEED abc'"
close=$refused row "no threads" 1 no \
  " GETKEY  --  OPENMP-THREADS 0 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are Allowed" \
  "keys 'OPENMP-THREADS 0'"
close=$refused row "negative thread count" 1 no \
  " GETKEY  --  OPENMP-THREADS -5 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are Allowed" \
  "keys 'OPENMP-THREADS -5'"
close=$refused row "van der Waals coupling below 0" 1 no \
  " KMUTATE  --  VDW-LAMBDA -1 out of Range at Keyword Line 1; Only Values from 0 through 1 are Allowed" \
  "keys 'VDW-LAMBDA -1'"
close=$refused row "van der Waals coupling above 1" 1 no \
  " KMUTATE  --  VDW-LAMBDA 2 out of Range at Keyword Line 1; Only Values from 0 through 1 are Allowed" \
  "keys 'VDW-LAMBDA 2'"
close=$refused row "malformed number in a parameter record" 1 no " READPRM  --  VDW abc is not a Finite Number at Line 9" \
  "sed -i 's/^vdw       1 .*/vdw       1               abc/' argon.prm"
close=$refused row "absurd van der Waals radius" 1 no \
  " READPRM  --  VDW 1e10 out of Range at Line 9; Only Van der Waals Radii from 0 through 1000 Angstroms are Allowed" \
  "sed -i 's/3.4050/1e10/' argon.prm"
close=$refused row "absurd cell with Ewald summation" 1 no \
  " UNITCELL  --  A-AXIS 1e300 out of Range at Keyword Line 1; Only Edges above 0 through 1000000 Angstroms are Allowed" \
  "keys 'A-AXIS 1e300' EWALD"
close=$refused row "position restraint on a coordinate that is no number" 1 no \
  " KGEOM  --  RESTRAIN-POSITION nan is not a Finite Number at Keyword Line 1" \
  "keys 'RESTRAIN-POSITION 1 0.0 nan 0.0'"
close=$refused row "angle restraint on one atom" 1 no \
  " KGEOM  --  RESTRAIN-ANGLE 1 is Repeated at Keyword Line 1; The Atoms of a Restraint must Differ" \
  "keys 'RESTRAIN-ANGLE 1 1 1'"
close=$refused row "torsion restraint on one atom" 1 no \
  " KGEOM  --  RESTRAIN-TORSION 1 is Repeated at Keyword Line 1; The Atoms of a Restraint must Differ" \
  "keys 'RESTRAIN-TORSION 1 1 1 1'"
close=$refused row "distance restraint of an atom to itself" 1 no \
  " KGEOM  --  RESTRAIN-DISTANCE 1 is Repeated at Keyword Line 1; The Atoms of a Restraint must Differ" \
  "keys 'RESTRAIN-DISTANCE 1 1'"

# One reader takes every number of a keyword or a parameter-file setting: a
# value that is no number of its kind (integer, real, a real within a range),
# is not finite, is written with a decimal comma or follows the values read
# is refused in the same words, keyword and line named, and the run stops
# once every keyword is read, with MECHANIC's closing line (in the parameter
# file, once it and the force-field settings are read).
close=$refused row "integer that is no integer" 1 no " CONTROLKEYS  --  DIGITS 8.5 is not an Integer at Keyword Line 1" \
  "keys 'DIGITS 8.5'"
close=$refused row "thread count that is no number" 1 no " GETKEY  --  OPENMP-THREADS nan is not an Integer at Keyword Line 2" \
  "keys VERBOSE 'OPENMP-THREADS nan'"
close=$refused row "value after a switch" 1 no " CONTROLKEYS  --  SAVE-CYCLE abc is an Extra Value at Keyword Line 1" \
  "keys 'SAVE-CYCLE abc'"
close=$refused row "value after a cell switch" 1 no " UNITCELL  --  OCTAHEDRON 30 is an Extra Value at Keyword Line 2" \
  "keys 'A-AXIS 30' 'OCTAHEDRON 30'"
# A keyword that takes a word from a fixed set (a form, a rule) knows no
# other: a misspelt one would run another rule, or none.
close=$refused row "unknown word" 1 no \
  " FFKEYLINE  --  RADIUSRULE arithmetric is an Unknown Radius Rule at Keyword Line 1; Only ARITHMETIC, GEOMETRIC, CUBIC-MEAN and MMFF94 are Allowed" \
  "keys 'radiusrule arithmetric'"
# A term switch knows NONE and ONLY; any other word would switch the term on.
close=$refused row "term switch word" 1 no \
  " FFKEYLINE  --  VDWTERM OFF is an Unknown Term Switch Word at Keyword Line 1; Only NONE and ONLY are Allowed" \
  "keys 'VDWTERM OFF'"
close=$refused row "value after a word" 1 no " SMOOTHKEYS  --  SMOOTHING x is an Extra Value at Keyword Line 1" \
  "keys 'SMOOTHING GDA x'"
# The Ewald keywords are read without EWALD too: a key file that would stop
# under EWALD does not run in silence without it.
close=$refused row "Ewald value without EWALD" 1 no \
  " KEWALD  --  PME-GRID 0 out of Range at Keyword Line 1; Only Values from 1 through 2147483647 are Allowed" \
  "keys 'PME-GRID 0'"
close=$refused row "real that is no number" 1 no " CUTOFFKEYS  --  TAPER abc is not a Finite Number at Keyword Line 1" \
  "keys 'TAPER abc'"
close=$refused row "real that is not finite" 1 no " FFKEYLINE  --  DIELECTRIC inf is not a Finite Number at Keyword Line 1" \
  "keys 'DIELECTRIC inf'"
close=$refused row "decimal comma in a keyword" 1 no " CUTOFFKEYS  --  CUTOFF 9,5 has a Decimal Comma at Keyword Line 1" \
  "keys 'CUTOFF 9,5'"
close=$refused row "width that is no number" 1 no " SMOOTHKEYS  --  DEFORM 5x is not a Finite Number at Keyword Line 1" \
  "keys 'DEFORM 5x'"
close=$refused row "width that is not positive" 1 no \
  " SMOOTHKEYS  --  DEFORM -5 out of Range at Keyword Line 1; Only Values above 0 are Allowed" "keys 'DEFORM -5'"
width=-5 row "width argument that is not positive" 1 no \
  " SMOOTHKEYS  --  Initial Mean Squared Gaussian Width -5 out of Range; Only Values above 0 are Allowed" ":"
close=$refused row "minimiser keyword that is no number" 1 no " TNCG  --  MAXITER abc is not an Integer at Keyword Line 1" \
  "keys 'MAXITER abc'"
close=$refused row "minimiser step that is not finite" 1 no " TNCG  --  STEPMAX inf is not a Finite Number at Keyword Line 1" \
  "keys 'STEPMAX inf'"
close=$refused row "wall radius below 0" 1 no \
  " KGEOM  --  WALL -1 out of Range at Keyword Line 2; Only Radii from 0 are Allowed" "keys 'WALL 6' 'WALL -1'"
close=$refused row "basin width below 0" 1 no \
  " KGEOM  --  BASIN -1 out of Range at Keyword Line 1; Only Widths from 0 are Allowed" "keys 'BASIN 0.8 -1'"
close=$refused row "parameter setting that is no number" 1 no \
  " READPRM  --  BOND-QUARTIC 2.3333x is not a Finite Number at Line 3" \
  "sed -i '3s/.*/bond-quartic  2.3333x/' argon.prm"
close=$refused row "decimal comma in a parameter record" 1 no " READPRM  --  VDW 3,4050 has a Decimal Comma at Line 9" \
  "sed -i 's/^vdw .*/vdw 1 3,4050 0,2381/' argon.prm"
# A parameter file without van der Waals records: the atoms' classes are
# reported as undefined parameters, as for the valence terms.
close=" MECHANIC  --  Some Required Potential Energy Parameters are Undefined" row "no van der Waals records" 1 no \
  " VDW           13-Ar            1" "sed -i '/^vdw /d' argon.prm"
close=$refused row "more numbers than a record has fields" 1 no " READPRM  --  VDW 1.0 is an Extra Value at Line 9" \
  "sed -i 's/^vdw .*/vdw 1 3.4050 0.2381 0.0 1.0/' argon.prm"

# probe_row NAME STATUS MESSAGE XYZ PRM KEY-LINES [PROBE-OPTIONS...]: the
# probe on a fixture of tests/data (the XYZ file given as written by SETUP
# when it is not there), the key file holding the fixture's own keyword file
# (when there is one) and then KEY-LINES (lines separated by ';'); the
# message is one whole line; a stop ends with the termination line.  With
# edit="..." before the row, that command edits the copied files first.
probe_row() {
  local name="$1" status="$2" message="$3" xyz="$4" prm="$5" extra="$6" dir="$scratch/probe-$1" rc out
  shift 6
  mkdir -p "$dir" && cd "$dir" || return
  [ -e "$data/$xyz" ] && cp "$data/$xyz" .
  cp "$data/$prm" .
  local base="${xyz%.xyz}"
  { [ -e "$data/$base.key" ] && cat "$data/$base.key"; [ -n "$extra" ] && tr ';' '\n' <<<"$extra"; } > "$base.key"
  [ -e "$xyz" ] || "$xyz_writer" "$xyz"
  [ -n "${edit:-}" ] && eval "$edit"
  out=$(timeout 600 "$probe" "$xyz" "$prm" "$@" </dev/null 2>&1); rc=$?
  cd "$scratch" || return
  if [ "$rc" != "$status" ]; then fail "$name: exit status $rc, expected $status"$'\n'"$out"; return; fi
  if ! grep -qxF -- "$message" <<<"$out"; then fail "$name: no line '$message' in"$'\n'"$out"; return; fi
  if [ "$status" = 1 ]; then closes "$name" "$out" "$message" || return; fi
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
  close=$refused probe_row "Ewald coefficient $alpha" 1 \
    " KEWALD  --  EWALD-ALPHA $alpha out of Range at Keyword Line 4; Only Values above 0 through 10 are Allowed" \
    ions_box.xyz ions.prm "$box;EWALD-ALPHA $alpha"
done
close=$refused probe_row "Ewald cut-off of a millionth" 1 \
  " CUTOFFKEYS  --  EWALD-CUTOFF 1e-6 out of Range at Keyword Line 4; Only Ewald Cut-offs from 1 Angstrom are Allowed" \
  ions_box.xyz ions.prm "$box;EWALD-CUTOFF 1e-6"
close=$refused probe_row "Ewald coefficient that is no number" 1 \
  " KEWALD  --  EWALD-ALPHA abc is not a Finite Number at Keyword Line 4" ions_box.xyz ions.prm "$box;EWALD-ALPHA abc"
close=$refused probe_row "charge grid of no points" 1 \
  " KEWALD  --  PME-GRID 0 out of Range at Keyword Line 4; Only Values from 1 through 2147483647 are Allowed" \
  ions_box.xyz ions.prm "$box;PME-GRID 0"
row_edge="A-AXIS abc;EWALD;VDWTERM NONE"
close=$refused probe_row "cell edge that is no number" 1 " UNITCELL  --  A-AXIS abc is not a Finite Number at Keyword Line 1" \
  ions_box.xyz ions.prm "$row_edge"
probe_row "charge grid beyond the largest" 0 \
  " KEWALD  --  Warning, Charge Grid of 100000 x 12 x 12 Points Exceeds 250 Points along an Axis; Using 250 x 12 x 12, which may give Poor Accuracy" \
  ions_box.xyz ions.prm "$box;PME-GRID 100000 12 12"
# The water dimer's keyword file has 14 lines; the lines given follow.
water() { probe_row "$1" 1 "$2" mpole_water_dimer.xyz mpole_water_dimer.prm "$3"; }
close=$refused water "unknown polarization" \
  " FFKEYLINE  --  POLARIZATION OPT is an Unknown Polarization Type at Keyword Line 15; Only MUTUAL and DIRECT are Allowed" \
  "POLARIZATION OPT"
close=$refused water "misspelt polarization" \
  " FFKEYLINE  --  POLARIZATION mutal is an Unknown Polarization Type at Keyword Line 15; Only MUTUAL and DIRECT are Allowed" \
  "polarization mutal"
close=$refused water "no convergence limit" \
  " FFKEYLINE  --  POLAR-EPS 0 out of Range at Keyword Line 15; Only Values above 0 are Allowed" "POLAR-EPS 0"
close=$refused water "no iterations" \
  " FFKEYLINE  --  POLAR-ITER 0 out of Range at Keyword Line 15; Only Values from 1 through 2147483647 are Allowed" \
  "POLAR-ITER 0"
close=$refused water "iterations that are no number" \
  " FFKEYLINE  --  POLAR-ITER abc is not an Integer at Keyword Line 15" "POLAR-ITER abc"
water "too few iterations" " INDUCE  --  Induced Dipoles not Converged in 2 Iterations (POLAR-ITER); the Run Stops" \
  "POLAR-ITER 2"
close=$refused water "frame z atom is the site" \
  " KMPOLE  --  MULTIPOLE 1 Names the Site Itself as a Frame Atom at Keyword Line 15" \
  "multipole -1 1 2 -0.5;0 0 0.15;0.4;0 -0.6;0 0 0.2"
close=$refused water "frame z and x atoms coincide" \
  " KMPOLE  --  MULTIPOLE 2 Names a Frame Atom Twice at Keyword Line 15" \
  "multipole -1 2 2 -0.5;0 0 0.15;0.4;0 -0.6;0 0 0.2"
close=$refused water "multipole record cut off by the end of the file" \
  " KMPOLE  --  MULTIPOLE Record Cut Off by the End of the File at Keyword Line 15; Only 1 of Its 4 Continuation Lines Follow It" \
  "multipole -1 2 3 -0.5;0 0 0.15"
close=$refused water "comment line inside a multipole record" \
  " KMPOLE  --  MULTIPOLE # is not a Finite Number at Keyword Line 16" \
  "multipole 1 -2 -2 -0.5;# dipole;0 0 0.15;0.4;0 -0.6;0 0 0.2"

# Every line of a record over several lines reads whole, or the record is
# refused with the line: a MULTIPOLE first line is read by its count of values
# (a value that is no number cannot shift the charge into a frame field, and a
# charge left out cannot make the last frame atom the charge), and the later
# lines and TORTORS grid lines take no decimal comma and no value too many.
# Values that only a typing error gives are refused where they are read.
close=$refused edit="sed -i '24s/-0.50000/abc/' mpole_water_dimer.prm" water "multipole value that is no number" \
  " READPRM  --  MULTIPOLE abc is not a Finite Number at Line 24" ""
methanol() { probe_row "$1" 1 "$2" gk_methanol_dimer.xyz gk_methanol_dimer.prm ""; }
close=$refused edit="sed -i '49s/0.05000//' gk_methanol_dimer.prm" methanol "multipole charge left out" \
  " READPRM  --  MULTIPOLE 2 is a Charge without a Decimal Point at Line 49"
close=$refused edit="sed -i '49s/0.05000/0,05/' gk_methanol_dimer.prm" methanol "multipole charge with a decimal comma" \
  " READPRM  --  MULTIPOLE 0,05 has a Decimal Comma at Line 49"
close=$refused edit="sed -i '31s/0.00000 *$/1e8/' mpole_ions.prm" probe_row "dipole component of no molecule" 1 \
  " READPRM  --  MULTIPOLE 1e8 out of Range at Line 31; Only Dipole Components from -100 through 100 e Bohr are Allowed" \
  mpole_ions.xyz mpole_ions.prm ""
close=$refused edit="sed -i '3s/-0.52000/abc/' mpole_water_dimer.key" water "keyword multipole value that is no number" \
  " KMPOLE  --  MULTIPOLE abc is not a Finite Number at Keyword Line 3" ""
close=$refused edit="sed -i '3s/-0.52000/-0,52/' mpole_water_dimer.key" water "keyword multipole decimal comma" \
  " KMPOLE  --  MULTIPOLE -0,52 has a Decimal Comma at Keyword Line 3" ""
close=$refused edit="sed -i '68s/-180.0 /-180,0 /' probe_molecule.prm" probe_row "torsion grid line with a decimal comma" 1 \
  " READPRM  --  TORTORS -180,0 has a Decimal Comma at Line 68" probe_molecule.xyz probe_molecule.prm ""
edit=""
close=$refused row "keyword van der Waals class that is no number" 1 no \
  " KVDW  --  VDW 1x is not an Integer at Keyword Line 1" "keys 'vdw 1x 3.4 0.2'"
close=$refused row "keyword van der Waals class 0" 1 no \
  " KVDW  --  VDW 0 out of Range at Keyword Line 1; Only Atom Classes from 1 through 1000 are Allowed" "keys 'vdw 0 3.4 0.2'"
close=$refused row "atom type that is no number" 1 no " READPRM  --  ATOM abc is not an Integer at Line 8" \
  "sed -i 's/^atom      1 /atom      abc /' argon.prm"
close=$refused row "atom class that is no integer" 1 no " READPRM  --  ATOM 1.5 is not an Integer at Line 8" \
  "sed -i 's/^atom      1    1 /atom      1    1.5 /' argon.prm"

# Finite values too large for the probe's listing end it as a total that is
# not a number ends the program.
probe_row "energy beyond the listing" 1 " ENERGY  --  Illegal Value for the Total Potential Energy" \
  argon_pair_0.01.xyz argon.prm ""
probe_row "gradient beyond the listing" 1 " GRADIENT  --  Illegal Value for the Total Potential Energy" \
  argon_pair_0.0135.xyz argon.prm "" --gradient

# Values that the list-directed form would read as something else, or not
# at all: a null value (a lone, doubled or closing comma), a repeat count, a
# slash, an exponent without its letter, a decimal comma where the values are
# separated by blanks, a value beyond the fields, text past column 120.  Each
# is refused like any other unreadable value, with its keyword (or record, or
# question) and line, and the value as written.
exact=yes
close=$refused row "null value in a keyword" 1 no " CUTOFFKEYS  --  CUTOFF , is a Comma without a Value at Keyword Line 1" \
  "keys 'CUTOFF ,'"
close=$refused row "repeat count in a keyword" 1 no \
  " CUTOFFKEYS  --  CUTOFF 3* is not a Finite Number at Keyword Line 1" "keys 'CUTOFF 3*'"
close=$refused row "slash in a keyword" 1 no " SMOOTHKEYS  --  DEFORM / is not a Finite Number at Keyword Line 1" \
  "keys 'DEFORM /'"
close=$refused row "exponent without its letter" 1 no \
  " CUTOFFKEYS  --  CUTOFF 9-1 is not a Finite Number at Keyword Line 1" "keys 'CUTOFF 9-1'"
close=$refused row "cell edge with an exponent without its letter" 1 no \
  " UNITCELL  --  A-AXIS 5.64-2 is not a Finite Number at Keyword Line 1" "keys 'A-AXIS 5.64-2'"
row "cell edge too short for the cut-offs" 1 yes \
  " REPLICA  --  A-AXIS 0.01 is too Short an Edge for the Cut-off of 9 Angstroms at Keyword Line 1; Only Cut-offs through 0.105 Angstroms are Allowed in this Cell" \
  "keys 'A-AXIS 0.01'"
close=$refused row "quoted integer" 1 no ' CONTROLKEYS  --  DIGITS "8" is not an Integer at Keyword Line 1' "keys 'DIGITS \"8\"'"
close=$refused row "negative taper" 1 no \
  " CUTOFFKEYS  --  TAPER -1 out of Range at Keyword Line 1; Only Values from 0 are Allowed" "keys 'TAPER -1'"
close=$refused row "decimal comma in a coupling" 1 no \
  " KMUTATE  --  VDW-LAMBDA 1,5 has a Decimal Comma at Keyword Line 1" "keys 'VDW-LAMBDA 1,5'"
close=$refused row "decimal comma in a wall" 1 no \
  " KGEOM  --  WALL 6,5 has a Decimal Comma at Keyword Line 1" "keys 'WALL 6,5'"
close=$refused row "decimal comma among a restraint's values" 1 no \
  " KGEOM  --  RESTRAIN-POSITION 0,5 has a Decimal Comma at Keyword Line 1" \
  "keys 'RESTRAIN-POSITION 1 0,5 0.0 0.0 10.0'"
close=$refused row "value beyond a basin's fields" 1 no \
  " KGEOM  --  BASIN 7 is an Extra Value at Keyword Line 1" "keys 'BASIN 2,5,7'"
close=$refused row "value beyond a restraint's fields" 1 no \
  " KGEOM  --  RESTRAIN-DISTANCE 9 is an Extra Value at Keyword Line 1" \
  "keys 'RESTRAIN-DISTANCE 1 2 50 3.0 4.0 9'"
close=$refused row "null value in a parameter record" 1 no " READPRM  --  VDW , is a Comma without a Value at Line 9" \
  "sed -i 's/^vdw .*/vdw 1 3.4050 ,/' argon.prm"
width=, row "width argument that is a null value" 1 no \
  " SMOOTHKEYS  --  Initial Mean Squared Gaussian Width , is a Comma without a Value" ":"
trials=1.5 row "trial count that is no integer" 1 no \
  " GAUSSANNEAL  --  Number of Annealing Trials 1.5 is not an Integer" ":"
row "final beta with a decimal comma" 1 no " GAUSSANNEAL  --  Final Beta 1,5e3 has a Decimal Comma" ":" 1e-2 1,5e3
row "decimal comma in a coordinate" 1 no \
  " READXYZ  --  Error in Coordinate File at Atom     2: 2,925685 has a Decimal Comma at Line 3" \
  "sed -i '3s/2.925685/2,925685/' argon13.xyz"
row "null value in a coordinate line" 1 no \
  " READXYZ  --  Error in Coordinate File at Atom     2: , is a Comma without a Value at Line 3" \
  "sed -i '3s/2.925685/,,/' argon13.xyz"
row "atom line beyond the count" 1 no \
  " READXYZ  --  Error in Coordinate File at Atom    13: 13  Ar      3.480952   -2.130986   -0.610437     1 Follows the Last Atom at Line 14; The Count Line Gives 12 Atoms" \
  "sed -i '1s/13/12/' argon13.xyz"
exact=no row "byte-order mark before the count" 0 yes " Global Energy Minimum for Trial   1 : +-10\.5542" \
  "sed -i '1s/^/\xef\xbb\xbf/' argon13.xyz"
blanks=$(printf '%112s' '')
close=$refused row "keyword line past column 120" 1 no \
  " UNITCELL  --  A-AXIS 56.4 Runs past Column 120 at Keyword Line 1; Only Columns through 120 are Read" \
  "keys 'a-axis${blanks}56.4'"
close=$refused row "parameter line past column 120" 1 no \
  " READPRM  --  VDW 0.2381 Runs past Column 120 at Line 9; Only Columns through 120 are Read" \
  "sed -i 's/0.2381/${blanks}0.2381/' argon.prm"
# several NAME MESSAGES SETUP: a run whose files hold several refused values
# (SETUP as for row) names every one, each once with its line, in the order of
# the set-up steps that read them, and then stops with MECHANIC's closing line
# and the termination line, before any trial file.  With at_once=yes the last
# message is a stop at once, which the termination line follows.
several() {
  local name="$1" expected="$2" dir="$scratch/several $1" rc out got
  [ "${at_once:-no}" = yes ] || expected+=$'\n'"$refused"
  expected+=$'\n'"$termination"
  mkdir -p "$dir" && cd "$dir" || return
  cp "$examples/argon13.xyz" . && write_prm
  eval "$3"
  out=$(timeout 600 "$gda" argon13.xyz argon.prm 5 1 N 0.01 1e10 </dev/null 2>&1); rc=$?
  cd "$scratch" || return
  got=$(grep -E '^ [A-Z]+  --  |^ VARNOS' <<<"$out")
  if [ "$rc" != 1 ]; then fail "$name: exit status $rc"$'\n'"$out"
  elif [ "$got" != "$expected" ]; then fail "$name: messages"$'\n'"$got"$'\n'"expected"$'\n'"$expected"
  elif [ -e "$dir/argon13.001" ]; then fail "$name: a trial file"
  else passed=$((passed + 1)); fi
}
# A parameter file with several refused values names each, with its line, in
# file order (a setting among the records too), and the set-up then stops with
# MECHANIC's closing line: before any later step, so that no parameter is
# reported missing for a record that was refused.
several "refused records" " READPRM  --  VDW abc is not a Finite Number at Line 9
 READPRM  --  BOND abc is not a Finite Number at Line 10
 READPRM  --  TORSION 1 1 1 1 0.5 0.0 Lacks a Required Value at Line 11
 READPRM  --  MMFFBOND 3 out of Range at Line 12; Only Bond Types 0 and 1 are Allowed
 READPRM  --  DIELECTRIC 4,5 has a Decimal Comma at Line 13" \
  "sed -i 's/^vdw       1 .*/vdw       1               3.4050     abc/' argon.prm
   printf '%s\n' 'bond 1 1 abc 1.5' 'torsion 1 1 1 1 0.5 0.0' 'mmffbond 1 1 5.0 1.4 3' 'dielectric 4,5' >> argon.prm"
# A keyword file whose refused values are read by different steps: the cell,
# the polymer cut-off and the groups are named and the set-up goes on without
# them, so that the refused values of later steps are named too.
charge=" KCHARGE  --  CHARGE 0 out of Range at Keyword Line"
types="Only Atom Types from 1 through 5000 and Negative Atom Numbers from -13 through -1 are Allowed"
several "charge and group" " CLUSTER  --  GROUP 99 out of Range at Keyword Line 2; Only Atom Numbers from -13 through 13 are Allowed
$charge 1; $types" "keys 'charge 0 0.1' 'group 1 99'"
# A refused cell edge leaves no cell, and Ewald summation is not said to go
# without one.
several "cell edge and charge" " UNITCELL  --  A-AXIS 2000000.0 out of Range at Keyword Line 1; Only Edges above 0 through 1000000 Angstroms are Allowed
$charge 3; $types" "keys 'a-axis 2000000.0' ewald 'charge 0 0.1'"
several "polymer cut-off, selection and van der Waals record" \
  " POLYMER  --  POLYMER-CUTOFF 4,5 has a Decimal Comma at Keyword Line 1
 CLUSTER  --  GROUP-SELECT 1 Lacks a Required Value at Keyword Line 3
 KVDW  --  VDW 0 out of Range at Keyword Line 2; Only Atom Classes from 1 through 1000 are Allowed" \
  "keys 'polymer-cutoff 4,5' 'vdw 0 3.4 0.2' 'group-select 1'"
several "group and cell angles" " UNITCELL  --  GAMMA 120 Defines No Cell with ALPHA 60 (Keyword Line 2) and BETA 60 (Keyword Line 3) at Keyword Line 4; Only Angles Each below the Sum of the Other Two and Together below 360 Degrees are Allowed
 CLUSTER  --  GROUP 99 out of Range at Keyword Line 1; Only Atom Numbers from -13 through 13 are Allowed" \
  "keys 'group 1 99' 'alpha 60' 'beta 60' 'gamma 120' 'a-axis 10'"
# An ECHO line of the keyword file past column 120 is refused, as in the
# parameter file, though it is read before the coordinate file.
several "echo past column 120, cell switch and charge" " GETKEY  --  ECHO long Runs past Column 120 at Keyword Line 1; Only Columns through 120 are Read
 UNITCELL  --  OCTAHEDRON 30 is an Extra Value at Keyword Line 2
$charge 3; $types" "keys 'echo${blanks}  a long line' 'octahedron 30' 'charge 0 0.1'"
# A refused MULTIPOLE record takes only the lines of numbers after it: a
# record after a short one is read, and a line of numbers after that follows
# no record.
several "short keyword multipole record" "$charge 2; $types
 KMPOLE  --  MULTIPOLE abc is not a Finite Number at Keyword Line 1
 MECHANIC  --  Line of Numbers 0 0 0.15 Follows No Record that Reads It at Keyword Line 3; Line 2 before It Begins with charge" \
  "keys 'multipole 1 2 3 abc' 'charge 0 0.1' '0 0 0.15'"
several "short parameter multipole record" " READPRM  --  MULTIPOLE 2 is a Charge without a Decimal Point at Line 10
 READPRM  --  VDW abc is not a Finite Number at Line 11" \
  "printf '%s\n' 'multipole 1 1 2' 'vdw 1 abc' >> argon.prm"
# The values read before the force field (the thread count and the run's
# control keywords, with the keyword file) and the minimiser's keywords,
# checked before the force field too, are named and the set-up goes on, so
# that the refused values of later steps are named as well.
digits=" CONTROLKEYS  --  DIGITS 20 out of Range at Keyword Line 1; Only Values from 0 through 10 are Allowed"
several "digits, minimiser keyword and charge" "$digits
 TNCG  --  MAXITER abc is not an Integer at Keyword Line 2
$charge 3; $types" "keys 'digits 20' 'maxiter abc' 'charge 0 0.1'"
several "thread count, switches, minimiser keywords, group and cell" \
  " GETKEY  --  OPENMP-THREADS 0 out of Range at Keyword Line 7; Only Values from 1 through 2147483647 are Allowed
 CONTROLKEYS  --  RANDOMSEED 1.5 is not an Integer at Keyword Line 1
 CONTROLKEYS  --  VERBOSE on is an Extra Value at Keyword Line 2
 TNCG  --  SADDLEPOINT 1 is an Extra Value at Keyword Line 3
 TNCG  --  STEPMAX inf is not a Finite Number at Keyword Line 6
 UNITCELL  --  A-AXIS -5 out of Range at Keyword Line 4; Only Edges above 0 through 1000000 Angstroms are Allowed
 CLUSTER  --  GROUP 99 out of Range at Keyword Line 5; Only Atom Numbers from -13 through 13 are Allowed" \
  "keys 'randomseed 1.5' 'verbose on' 'saddlepoint 1' 'a-axis -5' 'group 1 99' 'stepmax inf' 'openmp-threads 0'"
# A parameter file with refused records stops the set-up once it is read:
# the refused values read before it are named first.
several "thread count, minimiser keyword and parameter record" \
  " GETKEY  --  OPENMP-THREADS 3 is an Extra Value at Keyword Line 1
 TNCG  --  FCTMIN 1,5 has a Decimal Comma at Keyword Line 2
 READPRM  --  VDW abc is not a Finite Number at Line 9" \
  "keys 'openmp-threads 2 3' 'fctmin 1,5'; sed -i 's/^vdw       1 .*/vdw       1               abc/' argon.prm"
# What stops at once still does, after the refused values read before it.
at_once=yes several "control keywords and a coordinate out of range" "$digits
 CONTROLKEYS  --  SAVE-CYCLE abc is an Extra Value at Keyword Line 2
 READXYZ  --  Error in Coordinate File at Atom     2: 2147483648.0 out of Range at Line 3; Only Coordinates from -1000000 through 1000000 Angstroms are Allowed" \
  "keys 'digits 20' 'save-cycle abc'; sed -i '3s/2.925685/2147483648.0/' argon13.xyz"
at_once=yes several "thread count and smoothing other than GDA" \
  " GETKEY  --  OPENMP-THREADS nan is not an Integer at Keyword Line 1
 TNCG  --  MAXITER abc is not an Integer at Keyword Line 3
 GAUSSANNEAL  --  SMOOTHING DEM is not Available for Gaussian Density Annealing at Keyword Line 2; Only GDA is Allowed" \
  "keys 'openmp-threads nan' 'smoothing DEM' 'maxiter abc'"
row "coordinate line past column 120" 1 no \
  " READXYZ  --  Error in Coordinate File at Atom     2: 1 Runs past Column 120 at Line 3; Only Columns through 120 are Read" \
  "sed -i '3s/\$/${blanks}1/' argon13.xyz"
# Comment lines and prose whose first word is no keyword name, which neither
# file reads, may run past column 120.
exact=no row "comment lines past column 120" 0 yes " Global Energy Minimum for Trial   1 : +-10\.5542" \
  "keys '# ${blanks}${blanks}a comment'; sed -i '1i #${blanks}${blanks}a comment' argon.prm; sed -i '2i J. Comput. Chem. 17,${blanks}490 (1996)' argon.prm"
close=$refused probe_row "Kirkwood constant with a decimal comma" 1 \
  " KKIRKWOOD  --  GKC 1,5 has a Decimal Comma at Keyword Line 2" \
  gk_methanol_dimer.xyz gk_methanol_dimer.prm "SOLVATE GK;GKC 1,5"
close=$refused probe_row "solvent pressure with a decimal comma" 1 \
  " KNONPOLAR  --  SOLVENT-PRESSURE 1,5 has a Decimal Comma at Keyword Line 2" \
  gk_methanol_dimer.xyz gk_methanol_dimer.prm "SOLVATE GK;SOLVENT-PRESSURE 1,5"
close=$refused probe_row "pi-bond pair that is no number" 1 \
  " KBONDMMFF  --  MMFF-PIBOND abc is not an Integer at Keyword Line 3" \
  mmff_probe.xyz mmff_probe.prm "MMFF-PIBOND 4 abc"
close=$refused probe_row "B-spline order below the least" 1 \
  " KEWALD  --  PME-ORDER 2 out of Range at Keyword Line 4; Only Values from 3 through 10 are Allowed" \
  ions_box.xyz ions.prm "$box;PME-ORDER 2"

# A keyword-file POLARIZE record whose type does not read, or is 0, is
# refused like the other parameter records of the keyword file.
close=$refused water "keyword polarizability type that is no number" \
  " KPOLAR  --  POLARIZE abc is not an Integer at Keyword Line 15" "polarize abc 0.9 0.39"
close=$refused water "keyword polarizability type 0" \
  " KPOLAR  --  POLARIZE 0 out of Range at Keyword Line 15; Only Atom Types from 1 through 5000 and Negative Atom Numbers from -6 through -1 are Allowed" "polarize 0 0.9 0.39"
# A TORTORS header without its grid sizes cannot say how many grid lines follow.
close=$refused edit="sed -i '66s/13   13\$//' probe_molecule.prm" probe_row "torsion grid without its sizes" 1 \
  " READPRM  --  TORTORS 4    2    1    2    2 Lacks a Required Value at Line 66" probe_molecule.xyz probe_molecule.prm ""
edit=""

# A file name longer than the 120 characters names are kept to is said to be
# too long, not cut and then not found (scratch paths on clusters reach it).
dir="$scratch/long"; mkdir -p "$dir" && cd "$dir" || exit 1
long=$(printf 'a%.0s' $(seq 1 125)).xyz
cp "$examples/argon13.xyz" "$long" && write_prm
out=$(timeout 600 "$gda" "$long" argon.prm 5 1 N 0.01 1e10 </dev/null 2>&1); rc=$?
message=" GETXYZ  --  File Name of 129 Characters is Too Long; Only Names through 120 Characters are Allowed"
if [ "$rc" != 1 ]; then fail "long coordinate file name: exit status $rc"$'\n'"$out"
elif ! grep -qxF -- "$message" <<<"$out"; then fail "long coordinate file name: no line '$message' in"$'\n'"$out"
else close="" closes "long coordinate file name" "$out" "$message" && passed=$((passed + 1)); fi

# Output that cannot be written (a full device) ends the run with status 1.
cp "$examples/argon13.xyz" argon13.xyz
err=$(timeout 600 "$gda" argon13.xyz argon.prm 5 1 N 0.01 1e10 </dev/null 2>&1 >/dev/full); rc=$?
message=" VARNOS  --  Unable to Write the Output; the Run's Listing is Incomplete"
if [ "$rc" != 1 ]; then fail "output to a full device: exit status $rc"
elif [ "$err" != "$message" ]; then fail "output to a full device: '$err', expected '$message'"
else passed=$((passed + 1)); fi
cd "$scratch" || exit 1

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
