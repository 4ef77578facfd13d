# Shared set-up of the scripts that run the bundled examples: arguments (the
# program and the test data folder), the examples folder, a scratch directory
# removed at exit, and the pass/fail counters.
set -u
gda="$1"; data="$2"
examples="$data/../../examples"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }

# argon_in_background TRIALS FILE: the argon example in the current folder
# with TRIALS trials from random starts, in the background (process $pid,
# killed at exit; output run.out), waited for until FILE exists or the run
# has ended.  The wait only guards against a run that never writes FILE; it
# measures nothing.
argon_in_background() {
  "$gda" argon13.xyz argon.prm 5 "$1" 0.01 1e10 </dev/null > run.out 2>&1 &
  pid=$!
  trap 'kill -9 $pid 2>/dev/null; cd /; rm -rf "$work"' EXIT
  for _ in $(seq 1 6000); do
    [ -e "$2" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
}
