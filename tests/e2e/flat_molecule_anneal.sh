#!/bin/bash
# A molecule drawn on a coordinate plane anneals like the same molecule moved
# off the planes: benzene as builders write it (every z = 0, four atoms on the
# x axis) reaches the minimum of the shifted copy to the printed digits, ends
# the integration at its limit, and takes no more steps than the shifted copy
# (plus a few: the step sizes differ in the last bits).  With and without the
# pi system.
set -u
gda="$1"; data="$2"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

# anneal DIR NAME KEY-LINES...: runs NAME.xyz at width 100 in DIR.
anneal() {
  local dir="$work/$1" name="$2"; shift 2
  mkdir -p "$dir" && cd "$dir" || exit 1
  cp "$data/$name.xyz" "$data/conjugated.prm" .
  printf '%s\n' "openmp-threads 1" "$@" > "$name.key"
  "$gda" "$name.xyz" conjugated.prm 100 1 N 0.01 1e10 </dev/null > run.out 2>&1
}
steps() { grep -cE '(Success|Retry) *$' "$1"; }
minimum() { grep "^ Global Energy Minimum for Trial   1 :" "$1"; }

for keys in "" "pisystem -1 6"; do
  label="${keys:-no pi system}"
  anneal "flat-$label" benzene ${keys:+"$keys"}; rc_flat=$?
  anneal "offset-$label" benzene_offset ${keys:+"$keys"}; rc_offset=$?
  flat="$work/flat-$label/run.out"; offset="$work/offset-$label/run.out"
  if [ $rc_flat != 0 ] || [ $rc_offset != 0 ]; then
    fail "$label: status $rc_flat (flat) $rc_offset (offset)"$'\n'"$(tail -4 "$flat")"; continue
  fi
  if ! grep -qx " DIFFEQ  --  Normal Termination at Integration Limit" "$flat"; then
    fail "$label: flat benzene did not reach the final beta"$'\n'"$(grep DIFFEQ "$flat")"
  elif [ -z "$(minimum "$offset")" ] || [ "$(minimum "$flat")" != "$(minimum "$offset")" ]; then
    fail "$label: minimum '$(minimum "$flat")' against '$(minimum "$offset")'"
  elif [ "$(steps "$flat")" -gt $(( $(steps "$offset") + 5 )) ]; then
    fail "$label: $(steps "$flat") steps against $(steps "$offset")"
  else passed=$((passed + 1)); fi
done

echo "flat_molecule_anneal: $passed passed, $failed failed"
[ $failed = 0 ]
