#!/bin/bash
# The base name's stop file is judged by whether it was there when the run
# started, never by its time stamp.  A stop file left from before the start
# (here made a moment before it, with the current time) is removed with a
# note and the run goes to its end; one made while a run of 100 trials goes
# on, dated a minute back (as cp -p, mv, tar or rsync -t leave a file, or a
# file server whose clock runs behind), ends the run at its next save with
# status 0 and the user's request as its last line.
source "$(dirname "$0")/example_common.bash"
cd "$work" || exit 1
cp "$examples/argon13.xyz" "$examples/argon.prm" .
request=" OPTSAVE  --  Optimization Calculation Ending due to User Request"

touch argon13.end
"$gda" argon13.xyz argon.prm 5 2 0.01 1e10 </dev/null > left.out 2>&1; rc=$?
if [ $rc != 0 ]; then fail "stop file left from before the start: status $rc"
elif [ -e argon13.end ]; then fail "stop file left from before the start: kept"
elif [ "$(grep -c '^ OPTSAVE  --  Stop File argon13.end is Older than this Run; Removed$' left.out)" != 1 ]; then
  fail "stop file left from before the start: no note"
elif ! grep -q '^ Final Coordinates of Trial   2 Written to argon13.002$' left.out; then
  fail "stop file left from before the start: the run did not go to its end"; tail -5 left.out
else pass; fi

rm -f argon13.0*
argon_in_background 100 argon13.001
touch -d '-60 seconds' argon13.end
wait $pid; rc=$?
if [ $rc != 0 ]; then fail "back-dated stop file made during the run: status $rc"
elif [ "$(tail -n 1 run.out)" != "$request" ]; then
  fail "back-dated stop file made during the run: the run did not stop"; tail -3 run.out
elif grep -q '^ Final Coordinates of Trial 100 ' run.out; then fail "back-dated stop file: stopped only at the end"
elif [ -e argon13.end ]; then fail "back-dated stop file made during the run: kept"
elif grep -q 'Older than this Run' run.out; then fail "back-dated stop file made during the run: taken as left over"
else pass; fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
