#!/bin/bash
# The energy probe on three carbonyl molecules of ours with bond dipoles and
# partial charges, the charge-dipole and dipole-dipole terms alone, without a
# cell (pairs in the taper range) and in a small periodic cell that needs
# replicas: both components are printed and not zero, and the gradient and
# the Hessian agree with central differences; then with the charge term too.
set -u
data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/carbonyls.xyz" "$data/carbonyls.prm" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }
below() { awk -v d="$1" -v t="$2" 'BEGIN {exit !(d != "" && d + 0 < t)}'; }

for cell in none "a-axis 8.0"; do
  { cat "$data/carbonyls.key"; [ "$cell" != none ] && echo "$cell"; } > carbonyls.key
  out=$("$probe" carbonyls.xyz --gradient --fd 2>/dev/null); rc=$?
  if [ $rc != 0 ]; then fail "cell $cell: status $rc"; continue; fi
  for name in ChargeDipole Dipole; do
    value=$(awk -v n="$name" '$1 == n {print $2}' <<<"$out")
    if [ -z "$value" ] || awk -v v="$value" 'BEGIN {exit !(v == 0)}'; then fail "cell $cell: $name '$value'"
    else passed=$((passed + 1)); fi
  done
  dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
  if ! below "$dev" 1e-6; then fail "cell $cell: gradient FD deviation '$dev'"
  else passed=$((passed + 1)); fi
  out=$("$probe" carbonyls.xyz --hessian --fd 2>/dev/null); rc=$?
  dev=$(awk '$1 == "FD-Hessian-max-deviation" {print $2}' <<<"$out")
  if [ $rc != 0 ] || ! below "$dev" 1e-6; then fail "cell $cell: Hessian FD deviation '$dev' (status $rc)"
  else passed=$((passed + 1)); fi
done

# With the charge term as well: the three electrostatic components sum to
# the total, and the derivatives still agree with differences (the shifted
# charge polynomial in its taper range leaves difference noise up to about
# 1e-5 at the probe's step).
{ sed 's/^chgdplterm .*/chargeterm only\nchgdplterm/' "$data/carbonyls.key"; echo "a-axis 8.0"; } > carbonyls.key
out=$("$probe" carbonyls.xyz --gradient --fd 2>/dev/null); rc=$?
if [ $rc != 0 ]; then fail "with charges: status $rc"
else
  if ! awk '$1 == "Total" {t = $2} $1 == "Charge" || $1 == "ChargeDipole" || $1 == "Dipole" {s += $2; n++}
            END {d = t - s; if (d < 0) d = -d; exit !(n == 3 && d < 1e-9)}' <<<"$out"; then fail "with charges: components"$'\n'"$out"
  else passed=$((passed + 1)); fi
  dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
  if ! below "$dev" 2e-5; then fail "with charges: gradient FD deviation '$dev'"
  else passed=$((passed + 1)); fi
fi
out=$("$probe" carbonyls.xyz --hessian --fd 2>/dev/null); rc=$?
dev=$(awk '$1 == "FD-Hessian-max-deviation" {print $2}' <<<"$out")
if [ $rc != 0 ] || ! below "$dev" 1e-5; then fail "with charges: Hessian FD deviation '$dev' (status $rc)"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
