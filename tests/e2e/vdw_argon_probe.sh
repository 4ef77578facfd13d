#!/bin/bash
# The energy probe on an argon cluster of ours: the Lennard-Jones energy from
# the published argon constants equals a pair sum computed here, the three
# pair searches agree, and the analytic gradient matches central
# differences; likewise for a "GAUSSIAN" force field with the two-Gaussian
# fit of the Lennard-Jones curve.
set -u
data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/argon_cluster.xyz" "$data/argon.prm" "$data/argon_gauss.prm" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }
ok() { passed=$((passed + 1)); }

# Pair sum over all atoms: form "lj" or "lj2" (the fit), R-min 3.405 * 2^(1/6), eps 0.2381.
pair_sum() {
  awk -v form="$1" 'NR > 1 && NF >= 5 {n++; x[n] = $3; y[n] = $4; z[n] = $5}
    END {rv = 3.405 * 2 ^ (1 / 6); eps = 0.2381; e = 0
         for (i = 1; i < n; i++) for (k = i + 1; k <= n; k++) {
           r2 = (x[i] - x[k]) ^ 2 + (y[i] - y[k]) ^ 2 + (z[i] - z[k]) ^ 2
           if (form == "lj") { p6 = (rv * rv / r2) ^ 3; e += eps * (p6 * p6 - 2 * p6) }
           else e += eps * (14487.1 * exp(-11.404150184702447 * r2 / rv ^ 2) - 5.55338 * exp(-1.5438568576991818 * r2 / rv ^ 2))
         }
         printf "%.10f\n", e}' argon_cluster.xyz
}
value() { awk -v n="$1" '$1 == n {print $2}' <<<"$2"; }
close() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {d = a - b; if (d < 0) d = -d; exit !(a != "" && b != "" && d <= t)}'; }

for form in lj lj2; do
  prm=argon; [ "$form" = lj2 ] && prm=argon_gauss
  expected=$(pair_sum "$form")
  for search in "" "LIGHTS" "VDW-LIST"; do
    { echo "parameters $prm"; [ -n "$search" ] && { echo "VDW-CUTOFF 30"; echo "VDW-TAPER 29"; echo "$search"; }; } > argon_cluster.key
    out=$("$probe" argon_cluster.xyz --fd 2>/dev/null); rc=$?
    got=$(value VanDerWaals "$out"); dev=$(value FD-max-deviation "$out")
    if [ $rc != 0 ]; then fail "$form ${search:-double loop}: status $rc"
    elif ! close "$got" "$expected" 1e-8; then fail "$form ${search:-double loop}: energy '$got', expected $expected"
    elif ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-6)}'; then fail "$form ${search:-double loop}: FD deviation '$dev'"
    else ok; fi
  done
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
