#!/bin/bash
# Time of one annealing trial of the periodic box of 27 polarisable multipole
# waters of our fixtures under particle-mesh Ewald (the keywords of
# bench/polar_anneal_bench.cpp: mutual dipoles to POLAR-EPS 1e-8, Ewald
# cut-off 4.5 Angstrom, one thread), initial width 1, beta from 0.01 to 100:
# the integration and the minimisation, with the integration steps made, the
# log(beta) reached and the minimum printed.  A run longer than the time
# limit is stopped and reported with status 124.
# Usage: bash bench/polar_anneal.sh BUILD-DIR [TIME-LIMIT-SECONDS]   (default 10800)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
gda="$(cd "$1" && pwd)/gda"
limit="${2:-10800}"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cp "$root/tests/data/mpole_water_box.xyz" "$work/m.xyz"
cp "$root/tests/data/mpole_water_dimer.prm" "$work/ff.prm"
cd "$work"
printf '%s\n' "parameters ff" "openmp-threads 1" "mpole-14-scale 0.4" "mpole-15-scale 0.8" "polar-eps 1e-8" \
  "polarizeterm" "polarization mutual" "a-axis 9.3" "ewald" "ewald-cutoff 4.5" "pme-order 5" > m.key
start=$(date +%s.%N)
status=0
timeout "$limit" "$gda" m.xyz ff.prm 1 1 N 0.01 1e2 </dev/null > run.out 2>&1 || status=$?
end=$(date +%s.%N)
steps=$(grep -cE '(Success|Retry) *$' run.out || true)
beta=$(awk '$NF == "Success" || $NF == "Retry" {b = $2} END {print b}' run.out)
energy=$(awk '/Global Energy Minimum for Trial/ {print $NF}' run.out)
awk -v t="$(echo "$end - $start" | bc)" -v s="$steps" -v b="$beta" -v e="${energy:-none}" -v rc="$status" \
  'BEGIN {printf "%8.1f s for the trial (status %d): %d integration steps to log(beta) %s, minimum %s kcal/mol\n", t, rc, s, b, e}'
grep -E "DIFFEQ|GAUSSANNEAL" run.out || true
