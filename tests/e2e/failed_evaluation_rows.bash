# Shared part of the scripts whose runs once stopped in their first annealing
# step, on an evaluation that could not give finite values (the quartic bond
# energy of a far too long first attempt overflowing, or induced dipoles that
# do not converge there): the common set-up of example_common.bash, the
# systems and one table row per run.  Each run now ends with status 0, one minimum printed per trial
# and each trial's file holding the whole structure.
source "$(dirname "${BASH_SOURCE[0]}")/example_common.bash"

# Two carbons 1.30 Angstrom apart on one MMFF-style quartic bond (their van
# der Waals record completes the force field; a bonded pair does not use it).
two_carbons() {
  printf '%s\n' "bondunit      71.96625" "bond-quartic  2.3333333333333335" \
    'atom   1   1   C   "Carbon"   6   12.011   4' "vdw    1   1.9000   0.1000" "bond   1   1   20   1.508" > quartic.prm
  printf '%s\n' "     2  two carbons" "     1  C   0.000000   0.000000   0.000000   1   2" \
    "     2  C   1.300000   0.000000   0.000000   1   1" > two.xyz
}
propanediol() { cp "$data/mmff_propanediol.xyz" "$data/mmff_propanediol.prm" .; }
# The box of 27 multipole waters under PME with mutual induced dipoles.
water_box() {
  cp "$data/mpole_water_box.xyz" box.xyz
  cp "$data/mpole_water_dimer.prm" box.prm
  printf '%s\n' "openmp-threads 1" "mpole-14-scale 0.4" "mpole-15-scale 0.8" "polar-eps 1e-8" "polarizeterm" \
    "polarization mutual" "a-axis 9.3" "ewald" "ewald-cutoff 4.5" "pme-order 5" > box.key
}

# row NAME TRIALS BASE ATOMS SETUP ANSWERS...: SETUP runs in a fresh folder,
# then the program with the answers; BASE names the trial files.
row() {
  local name="$1" trials="$2" base="$3" atoms="$4" setup="$5"; shift 5
  local dir="$work/${name// /_}" rc t
  mkdir -p "$dir" && cd "$dir" || return
  eval "$setup"
  "$gda" "$@" </dev/null > run.out 2>&1; rc=$?
  cd "$work" || return
  if [ $rc != 0 ]; then fail "$name: status $rc"$'\n'"$(tail -5 "$dir/run.out")"; return; fi
  for t in $(seq 1 "$trials"); do
    if [ "$(grep -c "^ Global Energy Minimum for Trial *$t :  *-\{0,1\}[0-9]*\.[0-9]\{4\}$" "$dir/run.out")" != 1 ]; then
      fail "$name: no one minimum of trial $t"$'\n'"$(grep -A3 "TNCG  --" "$dir/run.out")"; return
    fi
    if [ "$(head -1 "$dir/$base.00$t" 2>/dev/null | awk '{print $1}')" != "$atoms" ] ||
       [ "$(awk 'NR > 1 && $2 !~ /^[-+0-9.]+$/' "$dir/$base.00$t" | wc -l)" != "$atoms" ]; then
      fail "$name: trial file $base.00$t"; return
    fi
  done
  pass
}

# finish NAME: the counts, and the status of the script.
finish() {
  echo "$1: $passed passed, $failed failed"
  [ $failed = 0 ]
}
