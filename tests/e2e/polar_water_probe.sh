#!/bin/bash
# Our polarisable water dimer: the gradient with induced dipoles agrees with
# central differences of the energy ("MUTUAL" converged tightly and
# "DIRECT"; without Ewald summation, and in periodic boxes with Ewald
# summation, tin-foil and vacuum boundaries, with and without the lists);
# POLAR-ITER 1 stops the run with the warning and an error dump; the dimer
# anneals and minimises with its own key file (multipoles and polarisation
# on) and writes its trial file, also where its annealing cannot go on.
set -u
gda="$1"; data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/mpole_water_dimer.xyz" water2.xyz
cp "$data/mpole_water_dimer.prm" water.prm
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
below() { awk -v d="$1" -v t="$2" 'BEGIN {exit !(d != "" && d + 0 < t)}'; }
value() { awk -v n="$1" '$1 == n {print $2}' <<<"$2"; }
keys() {  # the dimer's multipoles and polarizabilities, one thread (the grid
          # transforms of so small a box plan fastest alone), extra keyword lines
  { grep -v "^parameters" "$data/mpole_water_dimer.key"; echo "OPENMP-THREADS 1"; printf '%s\n' "$@"; } > water2.key
}

while IFS='|' read -r name extra; do
  mapfile -t lines < <(tr ';' '\n' <<<"$extra")
  keys "POLAR-EPS 1e-10" "${lines[@]}"
  out=$("$probe" water2.xyz water.prm --gradient --fd 2>/dev/null); rc=$?
  polar=$(value Polarization "$out")
  if [ $rc != 0 ]; then fail "$name: status $rc"
  elif awk -v p="$polar" 'BEGIN {exit !(p == "" || p + 0 >= 0)}'; then fail "$name: polarisation energy $polar"
  elif ! below "$(value FD-max-deviation "$out")" 1e-6; then fail "$name: FD deviation"$'\n'"$out"
  else passed=$((passed + 1)); fi
done <<'EOF'
mutual|
direct|POLARIZATION DIRECT
mutual, list|A-AXIS 24.0;MPOLE-CUTOFF 8.0;MPOLE-LIST
ewald, tin-foil|A-AXIS 9.0;EWALD
ewald, direct|A-AXIS 9.0;EWALD;POLARIZATION DIRECT
ewald, vacuum|A-AXIS 9.0;EWALD;EWALD-BOUNDARY VACUUM
ewald, list|A-AXIS 18.0;EWALD;MPOLE-LIST
EOF

# One pass of the iteration is never enough: message, dump, fatal stop.
keys "POLAR-ITER 1"
for dump in water2.err water2.err_2; do
  out=$("$probe" water2.xyz water.prm 2>&1); rc=$?
  if [ $rc = 0 ]; then fail "POLAR-ITER 1: status 0"
  elif [[ "$out" != *$'\n INDUCE  --  Induced Dipoles not Converged in 1 Iteration (POLAR-ITER); the Run Stops\n\n VARNOS is Unable to Continue; Terminating the Current Calculation'* ]]; then
    fail "POLAR-ITER 1: messages"$'\n'"$out"
  elif [ ! -s "$dump" ]; then fail "POLAR-ITER 1: no $dump"
  else passed=$((passed + 1)); fi
done

# The fixture under its own names: the key file names the parameter file.
mkdir anneal && cd anneal || exit 1
cp "$data/mpole_water_dimer.xyz" "$data/mpole_water_dimer.prm" "$data/mpole_water_dimer.key" .
"$gda" mpole_water_dimer.xyz 5 1 N 0.01 1e10 </dev/null > run.out 2>&1; rc=$?
if [ $rc != 0 ]; then fail "anneal: status $rc"$'\n'"$(tail -5 run.out)"
elif ! grep -qx " Additional Atomic Multipole Parameters :" run.out; then fail "anneal: key file not read"
elif ! grep -q "^ Global Energy Minimum for Trial   1 :  *-\{0,1\}[0-9]*\.[0-9]\{4\}$" run.out; then
  fail "anneal: no final energy"$'\n'"$(tail -5 run.out)"
elif [ "$(wc -l < mpole_water_dimer.001)" != 7 ] || ! head -1 mpole_water_dimer.001 | grep -q "^ *6 "; then
  fail "anneal: trial file"$'\n'"$(cat mpole_water_dimer.001)"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
