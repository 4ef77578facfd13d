#!/bin/bash
# Force fields that were not written for these tests (tests/data/real, see
# its README): the complete published MMFF94 tables with five molecules at two
# geometries each, and three force fields converted from another package.
# Each loads unchanged, with status 0 and without a refusal or a warning, and
# gives the total energy of the independent program to 1e-8 relative.  A row
# may change one line of its parameter file first (the line as written, a
# bar, the line to put in its place): benzonitrile's bond charge increment
# of type 1, the one row of its type in these files, changed from the value
# that the empirical rule would give, must change the charge term.
set -u
data="$2/real"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

# folder, coordinate file, parameter file, total energy (kcal/mol)
rows="mmff94 acetate_min.xyz             mmff94.prm          1.0490797713363493
mmff94 acetate_dist.xyz                  mmff94.prm          155.66640075995454
mmff94 methylammonium_min.xyz            mmff94.prm          0.3710354833600054
mmff94 methylammonium_dist.xyz           mmff94.prm          82.72944124295825
mmff94 benzonitrile_min.xyz              mmff94.prm          29.497996900758373
mmff94 benzonitrile_dist.xyz             mmff94.prm          265.85477984230096
mmff94 indole_min.xyz                    mmff94.prm          15.111870114035428
mmff94 indole_dist.xyz                   mmff94.prm          244.54592189970714
mmff94 saltbridge_min.xyz                mmff94.prm          -55.001074002253056
mmff94 saltbridge_dist.xyz               mmff94.prm          253.40265824847137
amber  villin.xyz                        villin.prm          769.2435789859
amber  villin_ff99sb.xyz                 villin_ff99sb.prm   698.4210837100
amber  pep.xyz                           pep.prm             54.0847621146
mmff94 benzonitrile_min.xyz              mmff94.prm          28.4158557032     mmffbci 4 37 0.0730 1|mmffbci 4 37 0.2730 1"

while read -r folder xyz prm expected edit; do
  run="$work/${xyz%.xyz}${edit:+_edited}"
  mkdir -p "$run" && cp "$data/$folder"/* "$run"/ && cd "$run" || exit 1
  if [ -n "$edit" ]; then
    from="${edit%%|*}" to="${edit#*|}"
    if ! grep -qxF "$from" "$prm"; then fail "$xyz: no line '$from' in $prm"; continue; fi
    awk -v from="$from" -v to="$to" '$0 == from {$0 = to} {print}' "$prm" > "$prm.edited" && mv "$prm.edited" "$prm"
  fi
  out=$("$probe" "$xyz" "$prm" 2>err); rc=$?
  total=$(awk '$1 == "Total" {print $2}' <<<"$out")
  # Every message of the set-up, refusal or warning, is " ROUTINE  --  text".
  messages=$(grep -E '^ [A-Z0-9_]+  --  ' err)
  if [ $rc != 0 ]; then fail "$xyz: status $rc"$'\n'"$(grep -E '  --  ' err)"
  elif [ -n "$messages" ]; then fail "$xyz: set-up messages"$'\n'"$messages"
  elif ! awk -v e="$total" -v x="$expected" \
       'BEGIN {d = e - x; if (d < 0) d = -d; a = x < 0 ? -x : x; exit !(e != "" && d <= 1e-8 * a)}'; then
    fail "$xyz: total '$total', expected $expected"
  else passed=$((passed + 1)); fi
done <<<"$rows"

echo "real_force_fields: $passed passed, $failed failed"
[ $failed = 0 ]
