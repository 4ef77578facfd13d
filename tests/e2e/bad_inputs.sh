#!/bin/bash
# Bad inputs to an argon annealing run, one table row each: the run stops with
# its message and status 1 before any trial file is written, or (rows with
# status 0) ends soundly with the message and the trial file.  The timeout
# only turns a run that never ends into a failure; it measures nothing.
set -u
gda="$1"; data="$2"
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
# SETUP is run in a fresh folder holding argon13.xyz and argon.prm.
row() {
  local name="$1" status="$2" trial="$3" message="$4" setup="$5" start="${6:-0.01}" stop="${7:-1e10}"
  local dir="$scratch/$name" rc out
  mkdir -p "$dir" && cd "$dir" || return
  cp "$examples/argon13.xyz" . && write_prm
  eval "$setup"
  out=$(timeout 600 "$gda" argon13.xyz argon.prm 5 1 N "$start" "$stop" </dev/null 2>&1); rc=$?
  cd "$scratch" || return
  if [ "$rc" != "$status" ]; then fail "$name: exit status $rc, expected $status"$'\n'"$out"; return; fi
  if ! grep -qE -- "^$message\$" <<<"$out"; then fail "$name: no line '$message' in"$'\n'"$out"; return; fi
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

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
