#!/bin/bash
# Butadiene and benzene with their carbons as the pi system.  Butadiene
# anneals and ends normally with alternating bonds (short, long, short); with
# DEBUG the run adds the SCF listings and the tables of altered parameters.
# Benzene's evaluation gives each ring bond the order 2/3 and the parameters
# that go with it, and benzene anneals to six equal ring bonds of that order.
set -u
gda="$1"; data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }

# run NAME KEY-LINES...: anneals NAME.xyz with the conjugated force field.
run() {
  local name="$1"; shift
  local dir="$work/$name-$#"
  mkdir -p "$dir" && cd "$dir" || exit 1
  cp "$data/$name.xyz" "$data/conjugated.prm" .
  printf '%s\n' "$@" > "$name.key"
  "$gda" "$name.xyz" conjugated.prm 100 1 N 0.01 1e10 </dev/null > run.out 2>&1
}

# Distance between atoms i and j of a coordinate file.
distance() {
  awk -v i="$2" -v j="$3" 'NR == i + 1 { x = $3; y = $4; z = $5 } NR == j + 1 { u = $3; v = $4; w = $5 }
       END { printf "%.4f\n", sqrt((x - u)^2 + (y - v)^2 + (z - w)^2) }' "$1"
}

run butadiene "pisystem -1 4"
rc=$?
[ $rc = 0 ] || fail "butadiene: status $rc"
grep -q "^ Global Energy Minimum for Trial   1 :" run.out || fail "butadiene: no final energy"
grep -q "Modified Pariser-Parr-Pople" run.out && fail "butadiene: SCF listing without DEBUG"
d12=$(distance butadiene.001 1 2); d23=$(distance butadiene.001 2 3); d34=$(distance butadiene.001 3 4)
if awk -v a="$d12" -v b="$d23" -v c="$d34" 'BEGIN { exit !(a > 1.34 && a < 1.36 && c > 1.34 && c < 1.36 &&
                                                           b > 1.44 && b < 1.50) }'; then pass
else fail "butadiene bonds $d12 $d23 $d34 do not alternate"; fi

# Benzene: order 2/3 on every ring bond, so k = 560 - 240/3 and r = 1.34 + 0.17/3.
mkdir -p "$work/benzene" && cd "$work/benzene" || exit 1
cp "$data/benzene.xyz" "$data/conjugated.prm" .
printf 'pisystem -1 6\ndebug\n' > benzene.key
"$probe" benzene.xyz conjugated.prm > probe.out 2> probe.err || fail "benzene: energy_probe status"
rows=$(grep -c "^ Bond  *[0-9]*-C  *[0-9]*-C          560.000  1.3400  -->  480.000  1.3967$" probe.err)
[ "$rows" = 6 ] || fail "benzene: $rows of 6 ring bonds altered to 480.000 1.3967"
orders=$(grep -c "^ *[0-9]*  *[0-9]*      0.6667$" probe.err)
[ "$orders" = 12 ] || fail "benzene: $orders of 12 bond-order rows (two passes) show 0.6667"

# Benzene anneals with the pi system on: every ring bond ends at the length of
# order 2/3 (about 1.40; the plain double-bond parameters give 1.35).  The
# ring lies off the coordinate planes (flat_molecule_anneal.sh anneals it as
# drawn on the xy plane).
run benzene_offset "pisystem -1 6"
rc=$?
[ $rc = 0 ] || fail "benzene: anneal status $rc"
grep -q "^ Global Energy Minimum for Trial   1 :" run.out || fail "benzene: no final energy"
ring=""
for pair in "1 2" "2 3" "3 4" "4 5" "5 6" "1 6"; do ring="$ring $(distance benzene_offset.001 $pair)"; done
if awk -v r="$ring" 'BEGIN { n = split(r, d, " "); if (n != 6) exit 1
                             for (k = 1; k <= 6; ++k) if (d[k] < 1.39 || d[k] > 1.42) exit 1 }'; then pass
else fail "benzene ring bonds$ring are not all of order 2/3"; fi

run butadiene "pisystem -1 4" "debug"
[ $? = 0 ] || fail "butadiene with DEBUG: status"
for line in " Modified Pariser-Parr-Pople Molecular Orbitals :" " SCF-MO Calculation for Planar System :" \
            " SCF-MO Calculation for Non-Planar System :" " Pisystem Bond Orders" \
            " Altered Bond Stretching Parameters for Pi-System :" \
            " Altered 2-Fold Torsional Parameters for Pi-System :"; do
  grep -qxF -- "$line" run.out || fail "DEBUG output lacks '$line'"
done
grep -q "^ Bond            2-C        3-C          560.000  1.3400  -->  [34][0-9][0-9]\.[0-9]\{3\}  1\.4[4-9][0-9][0-9]$" \
  run.out || fail "altered central bond row missing"

[ $failed = 0 ] && pass
echo "pisystem_anneal: $passed passed, $failed failed"
[ $failed = 0 ]
