#!/bin/bash
# Standard output leaves the program line by line: when a run of many trials
# is killed once the second trial has begun, its output file holds the whole
# first trial, down to its global-minimum line, and ends with a whole line
# (a buffered output would end wherever its last full block ended).  The wait
# only guards against a run that never starts its second trial; it measures
# nothing.
set -u
gda="$1"; data="$2"
examples="$data/../../examples"
work=$(mktemp -d)
cd "$work" || exit 1
cp "$examples/argon13.xyz" "$examples/argon.prm" .
"$gda" argon13.xyz argon.prm 5 50 0.01 1e10 </dev/null > run.out 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null; cd /; rm -rf "$work"' EXIT
for _ in $(seq 1 6000); do
  [ -e argon13.002 ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
kill -9 $pid 2>/dev/null
wait $pid 2>/dev/null
if [ ! -e argon13.002 ]; then echo "FAIL: the second trial never began"; exit 1; fi
if ! grep -q '^ Global Energy Minimum for Trial   1 :' run.out; then
  echo "FAIL: the killed run's output lacks the first trial's result:"; tail -5 run.out; exit 1
fi
if [ -n "$(tail -c 1 run.out)" ]; then
  echo "FAIL: the killed run's output ends inside a line:"; tail -c 200 run.out; exit 1
fi
echo "2 passed, 0 failed"
