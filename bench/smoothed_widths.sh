#!/bin/bash
# One right-hand side of the annealing equations for the compact cluster of
# 2,000 argon atoms at the widths 5, 0.5 and 0.01 (BM_ArgonRightHandSideAtWidth,
# one thread, process CPU time), side by side for several builds: the builds
# take turns round after round, and each width's median over the rounds is
# printed with the load of every round.  The smoothed pass runs the widest
# vector path of the processor and the build: a build configured with
# -DVARNOS_AVX512=OFF runs the AVX2 path on a processor with AVX-512, so that
# one processor measures both paths.  An older tree is measured by copying
# bench/anneal_bench.cpp and bench/annealing_start.h into it.
# Usage: [ROUNDS=5] bash bench/smoothed_widths.sh BUILD-DIR...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: [ROUNDS=5] $0 BUILD-DIR..." >&2; exit 2; }
rounds=${ROUNDS:-5}
lscpu | grep -m1 'Model name' || true
builds=()
for b in "$@"; do
  build="$(cd "$b" && pwd)"
  path="no vector extension (SSE2)"
  grep -qw avx2 /proc/cpuinfo && path=AVX2
  if grep -qw avx512f /proc/cpuinfo && ! grep -q '^VARNOS_AVX512:BOOL=OFF' "$build/CMakeCache.txt"; then path=AVX-512; fi
  echo "build $((${#builds[@]} + 1)): $build ($path path)"
  builds+=("$build")
done
export OMP_STACKSIZE=256M OMP_WAIT_POLICY=PASSIVE KMP_BLOCKTIME=0
times=$(mktemp); trap 'rm -f "$times"' EXIT
for ((r = 1; r <= rounds; r++)); do
  echo "round $r: load $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((k = 0; k < ${#builds[@]}; k++)); do
    "${builds[$k]}/bench/anneal_bench" --benchmark_filter='BM_ArgonRightHandSideAtWidth/2000/' \
      --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
      awk -F, -v b=$((k + 1)) '/^"BM_ArgonRightHandSideAtWidth/ {split($1, n, "/"); print b, n[3], $4}' >> "$times"
  done
done
# Medians (ms of CPU time) by build and width (hundredths of a square Angstrom).
sort -k1,1n -k2,2nr -k3,3g "$times" | awk '
  { key = $1 " " $2; v[key, ++c[key]] = $3; if (!(key in seen)) { seen[key] = 1; order[++keys] = key } }
  END {
    print "build  width  median ms (CPU)  rounds"
    for (i = 1; i <= keys; i++) {
      key = order[i]; m = c[key]; split(key, p, " ")
      med = m % 2 ? v[key, (m + 1) / 2] : (v[key, m / 2] + v[key, m / 2 + 1]) / 2
      printf "%5d  %5.2f  %15.2f  %6d\n", p[1], p[2] / 100, med, m
    }
  }'
