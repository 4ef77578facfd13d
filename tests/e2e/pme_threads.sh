#!/bin/bash
# Particle-mesh Ewald runs give the same bits on one thread, twice on two
# threads and on eight: the same output from the annealing table on and the
# same trial file.  Rows: 64 random ions in a 14 Angstrom cell (charges on
# the grid), whose annealing ends in another minimum when a transform rounds
# differently; a periodic pair of multipole waters with mutual induced dipoles
# (multipoles and induced dipoles on the grid).  The energy and gradient of
# the box of 27 such waters agree to the last printed digit as well.  The
# runs of a row go side by side; a short beta range keeps them short.
source "$(dirname "$0")/example_common.bash"
probe="$3/tests/energy_probe"
cd "$work" || exit 1

# 64 ions of charge +1 and -1 at random points of the cell, by a fixed generator.
awk 'BEGIN {
  seed = 11
  printf "%6d  64 random ions\n", 64
  for (i = 1; i <= 64; i++) {
    for (d = 1; d <= 3; d++) { seed = (seed * 16807) % 2147483647; x[d] = 14 * seed / 2147483647 }
    t = (i % 2) ? 1 : 2
    printf "%6d  %-3s %12.6f%12.6f%12.6f%6d\n", i, (t == 1 ? "Na+" : "Cl-"), x[1], x[2], x[3], t
  }
}' > ions.xyz

runs=(1 2 2b 8)
ions() {  # folder, thread count
  cp ions.xyz "$data/ions.prm" "$1"/
  printf 'openmp-threads %s\na-axis 14\newald\newald-cutoff 6\n' "$2" > "$1/ions.key"
  (cd "$1" && "$gda" ions.xyz ions.prm 5 1 N 0.01 1e2 </dev/null > run.out 2>&1)
}
waters() {
  cp "$data/mpole_water_dimer.xyz" "$data/mpole_water_dimer.prm" "$1"/
  { cat "$data/mpole_water_dimer.key"
    printf '%s\n' "openmp-threads $2" "a-axis 8.0" "ewald" "ewald-cutoff 3.9" "polarization mutual"; } \
    > "$1/mpole_water_dimer.key"
  (cd "$1" && "$gda" mpole_water_dimer.xyz 5 1 N 0.01 1e2 </dev/null > run.out 2>&1)
}

for row in ions waters; do
  for run in "${runs[@]}"; do
    mkdir "$row$run"
    "$row" "$row$run" "${run%b}" &
  done
  wait
  base=ions; [ $row = waters ] && base=mpole_water_dimer
  for run in "${runs[@]}"; do
    grep -q "^ Global Energy Minimum for Trial   1 : " "$row$run/run.out" || fail "$row, $run: no minimum"
  done
  for run in "${runs[@]:1}"; do
    if ! cmp -s <(sed -n '/Gaussian Density Annealing/,$p' "${row}1/run.out") \
                <(sed -n '/Gaussian Density Annealing/,$p' "$row$run/run.out"); then
      fail "$row, $run threads: the output differs from one thread's"
      diff "${row}1/run.out" "$row$run/run.out" | head -5
    elif ! cmp -s "${row}1/$base.001" "$row$run/$base.001"; then
      fail "$row, $run threads: the trial file differs from one thread's"
    else pass; fi
  done
done

# The box of waters: energy and gradient with mutual induced dipoles.
cp "$data/mpole_water_box.xyz" "$data/mpole_water_dimer.prm" .
first=""
for threads in 1 2 2 8; do
  printf '%s\n' "parameters mpole_water_dimer" "openmp-threads $threads" "a-axis 9.3" "ewald" "ewald-cutoff 4.5" \
    "mpole-14-scale 0.4" "mpole-15-scale 0.8" "polar-eps 1e-8" "polarizeterm" "polarization mutual" \
    > mpole_water_box.key
  out=$("$probe" mpole_water_box.xyz --gradient 2>/dev/null); rc=$?
  if [ $rc != 0 ] || ! grep -q "^Polarization " <<<"$out"; then fail "water box, $threads threads: status $rc"
  elif [ -z "$first" ]; then first="$out"
  elif [ "$out" != "$first" ]; then fail "water box, $threads threads: the gradient differs from one thread's"
  else pass; fi
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
