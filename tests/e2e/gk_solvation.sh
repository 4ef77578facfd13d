#!/bin/bash
# Generalized Kirkwood solvation on two polarisable methanol molecules (our
# fixture: multipoles, Thole-damped polarizabilities, Bondi solvation radii):
# with SOLVATE GK and GK-HPMF the program anneals and minimises; the analytic
# gradient with GRYCUK Born radii and tightly converged induced dipoles agrees
# with central differences of the energy ("MUTUAL" and "DIRECT", and with the
# polarisation term switched off, also with the multipole term off, which
# leaves the solvation energy as it was; and without any polarisable site);
# DEBUG prints the vacuum and the solvated dipole tables.
set -u
gda="$1"; data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The coordinates under another name, so that the parameter file is an answer.
cp "$data/gk_methanol_dimer.xyz" mol.xyz
cp "$data/gk_methanol_dimer.prm" methanol.prm
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }
below() { awk -v d="$1" -v t="$2" 'BEGIN {exit !(d != "" && d + 0 < t)}'; }
value() { awk -v n="$1" '$1 == n {print $2}' <<<"$2"; }
keys() { printf '%s\n' "openmp-threads 1" "$@" > mol.key; }

for model in GK GK-HPMF; do
  keys "solvate $model" "randomseed 1234"
  "$gda" mol.xyz methanol.prm 0.1 1 N 0.01 1e2 </dev/null > run.out 2>&1; rc=$?
  if [ $rc != 0 ]; then fail "$model: gda status $rc"$'\n'"$(tail -5 run.out)"
  elif ! grep -q "^ Global Energy Minimum for Trial   1 :  *-\{0,1\}[0-9]*\.[0-9]\{4\}$" run.out; then
    fail "$model: no final minimum"$'\n'"$(tail -5 run.out)"
  else pass; fi
done

declare -A solvation_of
# name|tolerance|keyword lines (;-separated).  The cavity term's volume
# derivative comes from slices of the spheres, resolved to about 1e-2; with
# no solvent pressure, and under GK-HPMF, the gradient is exact.
while IFS='|' read -r name tolerance extra; do
  mapfile -t lines < <(tr ';' '\n' <<<"$extra")
  keys "born-radius GRYCUK" "polar-eps 1e-10" "${lines[@]}"
  out=$("$probe" mol.xyz methanol.prm --fd 2>/dev/null); rc=$?
  solvation=$(value Solvation "$out")
  if [ $rc != 0 ]; then fail "$name: probe status $rc"
  elif [ -z "$solvation" ] || awk -v v="$solvation" 'BEGIN {exit !(v == 0)}'; then fail "$name: solvation '$solvation'"
  elif ! below "$(value FD-max-deviation "$out")" "$tolerance"; then fail "$name: FD deviation"$'\n'"$out"
  else pass; fi
  solvation_of[$name]=$solvation
done <<'EOF2'
GK|1e-2|solvate GK
GK, no pressure|1e-6|solvate GK;solvent-pressure 0.0
GK, direct|1e-6|solvate GK;solvent-pressure 0.0;polarization DIRECT
GK, no polarisation|1e-6|solvate GK;solvent-pressure 0.0;polarizeterm none
GK, no multipoles|1e-6|solvate GK;solvent-pressure 0.0;polarizeterm none;mpoleterm none
GK-HPMF|1e-6|solvate GK-HPMF
EOF2

# No polarisable site: the solver's first pass converges with zero dipoles.
grep -v "^polarize" methanol.prm > rigid.prm
keys "solvate GK" "born-radius GRYCUK" "solvent-pressure 0.0"
out=$("$probe" mol.xyz rigid.prm --fd 2>&1); rc=$?
if [ $rc != 0 ]; then fail "no polarisable site: probe status $rc"$'\n'"$(tail -5 <<<"$out")"
elif ! below "$(value FD-max-deviation "$out")" 1e-6; then fail "no polarisable site: FD deviation"$'\n'"$out"
else pass; fi

# The solvated dipoles do not depend on whether the vacuum multipole term runs.
with="${solvation_of[GK, no polarisation]:-}" without="${solvation_of[GK, no multipoles]:-}"
if [ -z "$with" ] || [ "$with" != "$without" ]; then
  fail "solvation with and without the multipole term: '$with' '$without'"
else pass; fi

# DEBUG: the vacuum and the solvated (SCRF) dipole tables, twelve rows each.
keys "solvate GK" "debug"
err=$("$probe" mol.xyz methanol.prm 2>&1 >/dev/null)
for title in " Vacuum Induced Dipole Moments (Debyes) :" " SCRF Induced Dipole Moments (Debyes) :"; do
  rows=$(awk -v t="$title" '$0 == t {on = 1; n = 0; next} on && /^ *[0-9]+ +-?[0-9]/ {n++} on && n && !/^ *[0-9]+ +-?[0-9]/ {on = 0} END {print n + 0}' <<<"$err")
  if ! grep -qxF "$title" <<<"$err"; then fail "DEBUG: no '$title'"$'\n'"$err"
  elif [ "$rows" != 12 ]; then fail "DEBUG: '$title' has $rows rows"
  else pass; fi
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
