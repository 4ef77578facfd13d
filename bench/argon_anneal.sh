#!/bin/bash
# Time of one annealing trial (integration of centres and widths on the
# smoothed Gaussian form, then the truncated-Newton minimisation on
# Lennard-Jones) of argon clusters from a compact random start: atoms placed
# at random in a sphere at the density of liquid argon (0.021 per cubic
# Angstrom), no two closer than 3 Angstrom, by a fixed generator so that every
# run anneals the same structure.  The force field is the bundled example's.
# The run's OpenMP threads come from THREADS (default 1), written to the
# keyword file as OPENMP-THREADS.
# The vector path the pair loops run (as the Google benchmarks name it) comes
# from the processor's flags and the build's VARNOS_AVX512 option.
# Usage: [THREADS=N] bash bench/argon_anneal.sh BUILD-DIR [ATOMS...]   (default 147 1000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"; shift
gda="$build/gda"
path="no vector extension (SSE2)"
grep -qw avx2 /proc/cpuinfo && path=AVX2
if grep -qw avx512f /proc/cpuinfo && ! grep -q '^VARNOS_AVX512:BOOL=OFF' "$build/CMakeCache.txt"; then path=AVX-512; fi
echo "vector path: $path, ${THREADS:-1} thread(s)"
sizes=("$@"); [ ${#sizes[@]} -gt 0 ] || sizes=(147 1000)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cp "$root/examples/argon.prm" "$work"/
cd "$work"

cluster() {
  awk -v n="$1" 'BEGIN {
    seed = 20250611; pi = 3.141592653589793
    radius = (3 * n / (4 * pi * 0.021)) ^ (1 / 3)
    printf "%6d  Argon cluster, compact random start\n", n
    while (k < n) {
      for (a = 1; a <= 3; a++) { seed = (seed * 16807) % 2147483647; c[a] = (2 * seed / 2147483647 - 1) * radius }
      if (c[1] ^ 2 + c[2] ^ 2 + c[3] ^ 2 > radius ^ 2) continue
      ok = 1
      for (j = 1; j <= k && ok; j++) if ((x[j] - c[1]) ^ 2 + (y[j] - c[2]) ^ 2 + (z[j] - c[3]) ^ 2 < 9) ok = 0
      if (!ok) continue
      k++; x[k] = c[1]; y[k] = c[2]; z[k] = c[3]
      printf "%6d  Ar  %12.6f%12.6f%12.6f%6d\n", k, x[k], y[k], z[k], 1
    }
  }'
}

for n in "${sizes[@]}"; do
  cluster "$n" > "argon$n.xyz"
  echo "OPENMP-THREADS ${THREADS:-1}" > "argon$n.key"
  start=$(date +%s.%N)
  "$gda" "argon$n.xyz" argon.prm 5 1 N 0.01 1e10 </dev/null > "run$n.out"
  end=$(date +%s.%N)
  steps=$(grep -c 'Success *$' "run$n.out" || true)
  energy=$(awk '/Global Energy Minimum for Trial/ {print $NF}' "run$n.out")
  awk -v n="$n" -v t="$(echo "$end - $start" | bc)" -v s="$steps" -v e="$energy" \
    'BEGIN {printf "%5d atoms: %8.2f s for one trial (%d integration steps), minimum %s kcal/mol\n", n, t, s, e}'
done
