#!/bin/bash
# The run frame gives OpenMP one thread per processor, nested regions, worker
# stacks of 256 MiB and idle threads that sleep at once, whatever the
# environment the program was started from.
set -u
probe="$3/tests/openmp_probe"
out=$(env -u OMP_STACKSIZE -u OMP_WAIT_POLICY -u KMP_BLOCKTIME OMP_WAIT_POLICY=ACTIVE "$probe" a b) || {
  echo "probe failed"; exit 1; }
fail=0
expect() {
  if ! grep -qx -- "$1" <<<"$out"; then echo "missing line: $1"; fail=1; fi
}
procs=$(nproc --all 2>/dev/null || nproc)
nprocs_line=$(grep '^processors ' <<<"$out")
n=${nprocs_line#processors }
expect "threads $n $n"
expect "nested 1"
expect "worker-stack 268435456"
expect "wait-policy PASSIVE"
# The banner comes once: the restart that puts the settings in place prints nothing.
count=$(grep -c 'VARNOS  ---  ' <<<"$out")
[ "$count" = 1 ] || { echo "banner printed $count times"; fail=1; }
[ "$n" -ge 1 ] || { echo "bad processor count $n (nproc $procs)"; fail=1; }
[ $fail = 0 ] && echo "openmp settings: 1 passed, 0 failed" || { echo "$out"; exit 1; }
