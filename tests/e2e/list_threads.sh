#!/bin/bash
# An annealing trial of a 256-atom argon cluster with the neighbour list ends
# with the same bits on 1, 2 and 8 threads: the same output from the first
# table on and the same trial file.  (The final minimisation runs on the list
# loops, and the list is built serially on one thread and in parallel on
# more.)  A short beta range keeps the run short.
source "$(dirname "$0")/example_common.bash"
cd "$work" || exit 1
cp "$examples/argon.prm" .

# A jittered simple cubic lattice of spacing 3.8 Angstrom, its 256 points
# nearest the centre, by a fixed generator.
awk 'BEGIN {
  seed = 7
  for (a = 0; a < 8; a++) for (b = 0; b < 8; b++) for (c = 0; c < 8; c++) {
    for (d = 1; d <= 3; d++) { seed = (seed * 16807) % 2147483647; j[d] = 0.6 * (seed / 2147483647 - 0.5) }
    m++; x[m] = 3.8 * (a - 3.5) + j[1]; y[m] = 3.8 * (b - 3.5) + j[2]; z[m] = 3.8 * (c - 3.5) + j[3]
    r[m] = x[m] ^ 2 + y[m] ^ 2 + z[m] ^ 2
  }
  printf "%6d  Argon cluster, jittered lattice\n", 256
  for (i = 1; i <= 256; i++) {
    best = 0
    for (q = 1; q <= m; q++) if (!used[q] && (best == 0 || r[q] < r[best])) best = q
    used[best] = 1
    printf "%6d  Ar  %12.6f%12.6f%12.6f%6d\n", i, x[best], y[best], z[best], 1
  }
}' > cluster.xyz

for threads in 1 2 8; do
  mkdir "t$threads"
  cp cluster.xyz argon.prm "t$threads"/
  printf 'OPENMP-THREADS %s\nNEIGHBOR-LIST\n' "$threads" > "t$threads/cluster.key"
  (cd "t$threads" && "$gda" cluster.xyz argon.prm 5 1 N 0.01 1e2 </dev/null > run.out); rc=$?
  [ $rc = 0 ] || fail "$threads threads: status $rc"
  grep -q "^ Global Energy Minimum for Trial   1 : " "t$threads/run.out" || fail "$threads threads: no minimum"
done
for threads in 2 8; do
  if ! cmp -s <(sed -n '/Gaussian Density Annealing/,$p' t1/run.out) \
              <(sed -n '/Gaussian Density Annealing/,$p' "t$threads/run.out"); then
    fail "$threads threads: the output differs from one thread's"
    diff t1/run.out "t$threads/run.out" | head -5
  elif ! cmp -s t1/cluster.001 "t$threads/cluster.001"; then
    fail "$threads threads: the trial file differs from one thread's"
  else pass; fi
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
