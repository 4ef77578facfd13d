#!/bin/bash
# Runs whose force field would lose a term without a word stop at set-up:
# an unknown van der Waals form (keyword file or parameter file) and a term
# whose energy this version does not evaluate, each with its message and
# exit status 1.
set -u
gda="$1"; data="$2"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/argon_cluster.xyz" "$data/argon.prm" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

# check NAME PRM KEY-LINE MESSAGE...: every message line appears, status 1.
check() {
  local name="$1" prm="$2" key="$3"; shift 3
  printf '%s\n' "$key" > argon_cluster.key
  local out rc
  out=$("$gda" argon_cluster.xyz "$prm" 5 1 N 0.01 1e10 </dev/null 2>&1); rc=$?
  [ "$rc" = 1 ] || { fail "$name: status $rc"$'\n'"$out"; return; }
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$out" || { fail "$name: no line '$line'"$'\n'"$out"; return; }
  done
  passed=$((passed + 1))
}

check "unknown form in the keyword file" argon.prm "VDWTYPE BOGUS" \
  " FFKEYLINE  --  VDWTYPE BOGUS is an Unknown Van der Waals Potential Type at Keyword Line 1; Only LENNARD-JONES, BUCKINGHAM, MM3-HBOND, BUFFERED-14-7 and GAUSSIAN are Allowed" \
  " MECHANIC  --  Some Keyword or Parameter Values were Refused"
sed 's/^vdwtype .*/vdwtype  HARD-SPHERE/' argon.prm > bad_form.prm
line=$(grep -n '^vdwtype' bad_form.prm | cut -d: -f1)
check "unknown form in the parameter file" bad_form.prm "" \
  " READPRM  --  VDWTYPE HARD-SPHERE is an Unknown Van der Waals Potential Type at Line $line; Only LENNARD-JONES, BUCKINGHAM, MM3-HBOND, BUFFERED-14-7 and GAUSSIAN are Allowed"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
