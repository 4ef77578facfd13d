#!/bin/bash
# Standard output leaves the program line by line: when a run of many trials
# is killed once the second trial has begun, its output file holds the whole
# first trial, down to its global-minimum line, and ends with a whole line
# (a buffered output would end wherever its last full block ended).
source "$(dirname "$0")/example_common.bash"
cd "$work" || exit 1
cp "$examples/argon13.xyz" "$examples/argon.prm" .
argon_in_background 50 argon13.002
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
