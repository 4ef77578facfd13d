#!/bin/bash
# Speed-up of one thread per processor over one thread on fixed work, two
# builds side by side: one right-hand side of the annealing equations for
# the 2,000-atom compact argon cluster (BM_ArgonRightHandSide of
# bench/anneal_bench.cpp), as the machine is and with a second process
# spinning on one core, the builds alternating round by round so that both
# meet the same load.  Each line gives the median times of 10 repetitions
# and the load average before and after it.  (Under the kernel's session
# groups a busy machine gives this session a share set by the number of
# busy sessions, whatever the load says.)
# Usage: bash bench/threads_under_load.sh BUILD-DIR-A BUILD-DIR-B [ROUNDS]   (default 3)
set -euo pipefail
a="$(cd "$1" && pwd)/bench/anneal_bench"
b="$(cd "$2" && pwd)/bench/anneal_bench"
rounds=${3:-3}
lscpu | grep -m1 'Model name'

# The median times of one thread and of one per processor (arguments 1 and
# 0), their repetitions interleaved at random so that both meet the same load.
medians_ms() {
  "$1" --benchmark_filter="BM_ArgonRightHandSide/2000/[10]/0/" --benchmark_repetitions=10 --benchmark_min_time=0.2 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/2000\/1\/0.*_median/ {a = $2} /2000\/0\/0.*_median/ {b = $2} END {print a, b}'
}

one() {
  local build=$1 spin=$2 spinner="" load0 t1 t8
  if [ "$spin" = busy ]; then
    sh -c 'while :; do :; done' &
    spinner=$!
  fi
  load0=$(cut -d' ' -f1 /proc/loadavg)
  read -r t1 t8 < <(medians_ms "$build")
  [ -n "$spinner" ] && kill "$spinner"
  awk -v w="$build" -v s="$spin" -v l0="$load0" -v l1="$(cut -d' ' -f1 /proc/loadavg)" -v a="$t1" -v b="$t8" \
    -v n="$(nproc)" 'BEGIN {printf "%-60s %-5s load %5.2f..%5.2f  1 thread %6.1f ms  %d threads %6.1f ms  %4.2fx\n", w, s, l0, l1, a, n, b, a / b}'
}

for ((r = 1; r <= rounds; r++)); do
  for spin in plain busy; do
    one "$a" $spin
    one "$b" $spin
  done
done
