#!/bin/bash
# The columns of the annealing table and of the minimiser's rows stay apart:
# every value keeps a blank before it, and one too large for its fixed field
# is written in exponent form within the field, never as asterisks or run
# into its neighbour.  An MMFF94 molecule from a random start whose first
# energies are 10**7 to 10**9 kcal/mol.
source "$(dirname "$0")/example_common.bash"
cd "$work" && cp "$data/mmff_propanediol.xyz" "$data/mmff_propanediol.prm" . || exit 1
echo "randomseed 1" > mmff_propanediol.key
"$gda" mmff_propanediol.xyz mmff_propanediol.prm 5 1 Y 0.01 1e10 </dev/null > run.out 2>&1
rc=$?
[ $rc = 0 ] || fail "status $rc"$'\n'"$(tail -5 run.out)"

# rows FIRST LAST: the rows of the table from the line after the one that
# starts with FIRST to the line before the one that starts with LAST, without
# blank lines and warnings.
rows() { awk -v a="$1" -v b="$2" 'index($0, b) == 1 {on = 0} on && NF && !/--/; index($0, a) == 1 {on = 1}' run.out; }
# apart NAME COLUMNS...: every row on standard input has a blank in each
# column where a field begins.
apart() {
  local name=$1; shift
  local bad
  bad=$(awk -v cols="$*" 'BEGIN {n = split(cols, c, " ")}
                          {for (k = 1; k <= n; ++k) if (substr($0, c[k], 1) != " ") {print; next}}')
  if [ -n "$bad" ]; then fail "$name: columns run together in"$'\n'"$bad"; else pass; fi
}

annealing=$(rows " BS Step" " DIFFEQ")
minimiser=$(rows " TN Iter" " TNCG")
# Energies from 10**7 up, beyond F13.4, in exponent form in their column.
if ! grep -q "^     4        -2.0000   6.3552E+07       8.1403 " <<<"$annealing"; then
  fail "step 4 is not written with its energy 6.3552E+07:"$'\n'"$(head -8 <<<"$annealing")"
fi
[ "$(wc -l <<<"$annealing")" -gt 10 ] && [ "$(wc -l <<<"$minimiser")" -gt 2 ] || fail "rows not found"
apart "annealing table" 9 22 35 48 <<<"$annealing"
apart "minimiser" 7 20 32 43 <<<"$minimiser"
if grep -q '\*' run.out; then fail "asterisks in"$'\n'"$(grep '\*' run.out)"; else pass; fi

echo "table_columns: $passed passed, $failed failed"
[ $failed = 0 ]
