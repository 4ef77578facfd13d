#!/bin/bash
# Ewald multipoles on periodic multipole waters of ours (polarisation off):
# on a box of 27 waters the energy probe's gradient agrees with central
# differences of the energy for the double loop, the neighbour list (which
# gives the same energy) and the vacuum boundary; a periodic water dimer
# anneals and minimises to the same final energy with 1 and 3 threads and
# with the neighbour list.
set -u
gda="$1"; data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/mpole_water_box.xyz" "$data/mpole_water_dimer.xyz" "$data/mpole_water_dimer.prm" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }
below() { awk -v d="$1" -v t="$2" 'BEGIN {exit !(d != "" && d + 0 < t)}'; }
value() { awk -v n="$1" '$1 == n {print $2}' <<<"$2"; }

box() {  # extra keyword lines
  printf 'parameters mpole_water_dimer\na-axis 9.3\newald\newald-cutoff 4.5\npolarizeterm none\n%s\n' "$1" \
    > mpole_water_box.key
  "$probe" mpole_water_box.xyz --gradient --fd 2>/dev/null
}

loop_energy=""
for case in "openmp-threads 1" $'openmp-threads 3\nmpole-list\nlist-buffer 0.1' $'openmp-threads 1\newald-boundary vacuum'; do
  out=$(box "$case"); rc=$?
  energy=$(value Multipole "$out")
  if [ $rc != 0 ]; then fail "box ($case): status $rc"
  elif [ -z "$energy" ] || awk -v v="$energy" 'BEGIN {exit !(v == 0)}'; then fail "box ($case): no energy"$'\n'"$out"
  elif ! below "$(value FD-max-deviation "$out")" 1e-6; then fail "box ($case): FD deviation"$'\n'"$out"
  else passed=$((passed + 1)); fi
  if [ -z "$loop_energy" ]; then loop_energy="$energy"
  elif [[ "$case" == *mpole-list* ]] && [ "$energy" != "$loop_energy" ]; then
    fail "neighbour list energy $energy differs from the double loop's $loop_energy"
  fi
done

anneal() {  # extra keyword lines
  { cat "$data/mpole_water_dimer.key"; printf 'a-axis 8.0\newald\newald-cutoff 3.9\npolarizeterm none\n%s\n' "$1"; } \
    > mpole_water_dimer.key
  "$gda" mpole_water_dimer.xyz 10 1 N 0.01 1000 </dev/null | awk '/Global Energy Minimum for Trial/ {print $NF}'
}

first=""
for case in "openmp-threads 1" "openmp-threads 3" $'openmp-threads 3\nmpole-list\nlist-buffer 0.1'; do
  final=$(anneal "$case"); rc=$?
  if [ $rc != 0 ] || [ -z "$final" ]; then fail "dimer ($case): no final energy"
  elif [ -n "$first" ] && [ "$final" != "$first" ]; then fail "dimer ($case): final energy $final, not $first"
  else passed=$((passed + 1)); fi
  [ -z "$first" ] && first="$final"
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
