#!/bin/bash
# Molecules whose force fields keep their atoms apart, each annealed from its
# own structure at initial widths 1, 5, 20 and 200 square Angstrom: every trial
# ends with status 0 and one printed minimum, the energy probe reads the trial
# file back to that energy with a small gradient, and no two atoms that are not
# bonded stand closer than the shortest bond.
source "$(dirname "$0")/example_common.bash"
probe="$3/tests/energy_probe"

mmff() { cp "$data/$1.xyz" "$data/$1.prm" .; [ -f "$data/$1.key" ] && cp "$data/$1.key" .; true; }
butadiene() { mmff mmff_butadiene; echo "mmff-pibond 1 2" > mmff_butadiene.key; }
hexane() { cp "$examples/hexane.xyz" "$examples/alkane.prm" .; }

# The shortest bond and the shortest distance between atoms not bonded to
# each other, from a coordinate file.
contacts() {
  awk 'NR == 1 { n = $1; next }
       NR <= n + 1 { i = $1; x[i] = $3; y[i] = $4; z[i] = $5; for (k = 7; k <= NF; ++k) b[i, $k] = 1 }
       END { bond = 1e9; free = 1e9
             for (i = 1; i <= n; ++i) for (k = i + 1; k <= n; ++k) {
               d = sqrt((x[i] - x[k])^2 + (y[i] - y[k])^2 + (z[i] - z[k])^2)
               if ((i, k) in b || (k, i) in b) { if (d < bond) bond = d } else if (d < free) free = d }
             printf "%.6f %.6f\n", bond, free }' "$1"
}

# row SETUP BASE PARAMETERS [KEYWORD]: the molecule BASE.xyz at each width;
# KEYWORD goes to the keyword file for the read-back only.
row() {
  local setup="$1" base="$2" prm="$3" readback="${4:-}" width dir rc printed out total rms short
  for width in 1 5 20 200; do
    dir="$work/$base.$width"
    mkdir -p "$dir" && cd "$dir" || return
    $setup
    "$gda" "$base.xyz" "$prm" "$width" 1 N 0.01 1e10 </dev/null > run.out 2>&1; rc=$?
    local name="$base at width $width"
    printed=$(sed -n 's/^ Global Energy Minimum for Trial   1 : *\(-\{0,1\}[0-9]*\.[0-9]\{4\}\)$/\1/p' run.out)
    if [ $rc != 0 ] || [ "$(wc -w <<<"$printed")" != 1 ] || grep -q "Ended without a Minimum" run.out; then
      fail "$name: status $rc, minimum '$printed'"$'\n'"$(grep -E 'TNCG  --|Warning' run.out | tail -3)"
      continue
    fi
    [ -n "$readback" ] && echo "$readback" >> "$base.key"
    out=$("$probe" "$base.001" "$prm" --gradient 2>/dev/null)
    total=$(awk '$1 == "Total" {print $2}' <<<"$out")
    rms=$(awk 'NF == 4 && $1 ~ /^[0-9]+$/ {s += $2^2 + $3^2 + $4^2; n++} END {if (n) printf "%.3g", sqrt(s / n)}' <<<"$out")
    if ! awk -v t="$total" -v p="$printed" 'BEGIN {d = t - p; exit !(t != "" && d * d <= 1e-8)}'; then
      fail "$name: the trial file reads back to '$total', printed $printed"
    elif ! awk -v r="$rms" 'BEGIN {exit !(r != "" && r < 0.01)}'; then
      fail "$name: RMS gradient '$rms' of the trial file"
    else
      read -r short closest <<<"$(contacts "$base.001")"
      if awk -v b="$short" -v f="$closest" 'BEGIN {exit !(f < b)}'; then
        fail "$name: atoms not bonded $closest Angstrom apart, shortest bond $short"
      else pass; fi
    fi
    cd "$work" || return
  done
}

row "mmff mmff_probe" mmff_probe mmff_probe.prm
row "mmff mmff_propanediol" mmff_propanediol mmff_propanediol.prm
row butadiene mmff_butadiene mmff_butadiene.prm
# A "GAUSSIAN" file's trials are minimised on its Lennard-Jones form.
row hexane hexane alkane.prm "vdwtype LENNARD-JONES"

finish() { echo "$1: $passed passed, $failed failed"; [ $failed = 0 ]; }
finish mmff_minima_widths
