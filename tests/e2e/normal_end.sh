#!/bin/bash
# A run that reads its structure ends normally with status 0: silently, or
# with the closing message under DEBUG, after ECHO lines of the keyword file;
# EXIT-PAUSE waits for one line, and the end of input lets it finish.
source "$(dirname "$0")/frame_common.bash"

out=$("$gda" water.xyz </dev/null); rc=$?
if [ $rc != 0 ]; then fail "plain run: status $rc"
elif grep -q "Exiting" <<<"$out"; then fail "plain run printed a closing message"
elif [ "$(tail -n 1 <<<"$out")" != "     ######################################################################" ]; then
  fail "plain run printed after the banner:"$'\n'"$out"
else passed=$((passed + 1)); fi

printf 'echo  Water test\nDEBUG\nEXIT-PAUSE\n' > water.key
out=$("$gda" water.xyz </dev/null; echo "rc=$?")
expected=$'\n  Water test\n'
if [[ "$out" != *"$expected"* ]]; then fail "echo line missing:"$'\n'"$out"
elif [[ "$out" != *$'\n VARNOS is Exiting following Normal Termination of the Program\n\nrc=0' ]]; then
  fail "debug run ends differently:"$'\n'"$out"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
