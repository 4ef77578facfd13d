#!/bin/bash
# Runs that cannot go on end with the routine's message, the termination
# lines and a non-zero exit status.
source "$(dirname "$0")/frame_common.bash"
terminate=$'\n VARNOS is Unable to Continue; Terminating the Current Calculation\n'

# check NAME EXPECTED-TAIL [ARGS...]: stdin is empty; the output after the
# banner must end with EXPECTED-TAIL and the status must be 1.
check() {
  local name="$1" tail="$2"; shift 2
  local out rc
  out=$("$gda" "$@" </dev/null; echo "rc=$?")
  rc=${out##*rc=}
  out=${out%rc=*}
  if [ "$rc" != 1 ]; then
    fail "$name: exit status $rc, expected 1"; return
  fi
  if [ "${out: -${#tail}}" != "$tail" ]; then
    fail "$name: output ends differently:"$'\n'"$out"; return
  fi
  passed=$((passed + 1))
}

check "missing keyword file" \
  $'\n GETKEY  --  Keyfile Specified on Command Line was not Found\n'"$terminate"$'\n' \
  -k missing.key water.xyz
check "missing keyword file named after the coordinates" \
  $'\n GETKEY  --  Keyfile Specified on Command Line was not Found\n'"$terminate"$'\n' \
  water.xyz -k missing
check "end of input at the coordinate prompt" \
  $'\n Enter Cartesian Coordinate File Name :  \n GETXYZ  --  End of Input while Reading the Coordinate File Name\n'"$terminate"$'\n'

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
