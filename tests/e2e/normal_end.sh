#!/bin/bash
# A run that reads its structure and anneals it ends normally with status 0:
# silently after its last trial's minimum and the name of its trial file, or
# with the closing message under DEBUG,
# after ECHO lines of the keyword file; EXIT-PAUSE waits for one line, and the
# end of input lets it finish.
source "$(dirname "$0")/frame_common.bash"
cp "$data/../../examples/hexane.xyz" "$data/../../examples/alkane.prm" .
answers=(hexane.xyz alkane.prm 100 1 N 0.01 1e10)

out=$("$gda" "${answers[@]}" </dev/null); rc=$?
if [ $rc != 0 ]; then fail "plain run: status $rc"
elif grep -q "Exiting" <<<"$out"; then fail "plain run printed a closing message"
elif ! grep -q "^ Global Energy Minimum for Trial   1 : " <<<"$(tail -n 2 <<<"$out" | head -n 1)" ||
     [ "$(tail -n 1 <<<"$out")" != " Final Coordinates of Trial   1 Written to hexane.001" ]; then
  fail "plain run printed after its last trial:"$'\n'"$out"
else passed=$((passed + 1)); fi

printf 'echo  Hexane test\nDEBUG\nEXIT-PAUSE\n' > hexane.key
out=$("$gda" "${answers[@]}" </dev/null; echo "rc=$?")
expected=$'\n  Hexane test\n'
if [[ "$out" != *"$expected"* ]]; then fail "echo line missing:"$'\n'"$out"
elif [[ "$out" != *$'\n VARNOS is Exiting following Normal Termination of the Program\n\nrc=0' ]]; then
  fail "debug run ends differently:"$'\n'"$out"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
