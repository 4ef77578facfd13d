#!/bin/bash
# The newcomer's example script, run against the built program (no set-up, no
# build): it names its work folder and the trial file it wrote there, and that
# file holds the annealed cluster.
set -u
gda="$1"; data="$2"
root="$data/../.."
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then passed=$((passed + 1)); else fail "$1"; fi; }

out=$(TMPDIR="$scratch" VARNOS_GDA="$gda" bash "$root/scripts/example.sh" </dev/null); rc=$?
check "example script ends with status $rc" '[ $rc = 0 ]'
work=$(ls -d "$scratch"/gda-example.* 2>/dev/null)
check "one work folder made under TMPDIR: '$work'" '[ -n "$work" ] && [ -d "$work" ]'
check "the work folder is named" 'grep -qxF "Work folder: $work" <<<"$out"'
check "the command is named as run" 'grep -qxF "Running: $gda $(cat "$root/examples/example.args")" <<<"$out"'
check "the trial file is named" 'grep -qxF "Trial file written: $work/argon13.001" <<<"$out"'
check "only the trial file is named" '[ "$(grep -c "^Trial file written:" <<<"$out")" = 1 ]'
check "the trial file holds the 13 atoms" '[ "$(awk "NR == 1 {print \$1}" "$work/argon13.001")" = 13 ]'
check "the global minimum is printed" 'grep -q "^ Global Energy Minimum for Trial   1 :  *-10.5542$" <<<"$out"'

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
