#!/bin/bash
# The bundled argon cluster annealed on every van der Waals form.  The
# annealing phase evaluates a two-Gaussian curve: the expansion of a
# "GAUSSIAN" force field, else the fit that the form's own dispatcher uses
# under GDA smoothing (Buckingham), else the Lennard-Jones fit of the pair
# radii and depths, said in one set-up line.  So the energy of the step-0 row
# is the probe's GDA-smoothed energy of the start with that form, and the
# printed minimum is the probe's plain energy of the trial file's structure
# with the force field's own form (Lennard-Jones for "GAUSSIAN").  A
# Lennard-Jones force field gives the bundled "GAUSSIAN" run row for row.
# The annealing takes GDA smoothing only: every other method is refused.
set -u
gda="$1"; data="$2"; build="$3"
examples="$data/../../examples"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }
# Within half a unit of the fourth decimal: the printed digits.
same4() { awk -v a="$1" -v b="$2" 'BEGIN {d = a - b; if (d < 0) d = -d; exit !(a != "" && b != "" && d <= 5.0001e-5)}'; }

# argon_run DIR VDWTYPE GAUSSTYPE: the example in DIR with the form and
# expansion given (GAUSSTYPE "-" for none), the exp-6 constants of MM3 for
# the Buckingham forms; runs the example's command, output in run.out.
argon_run() {
  mkdir -p "$work/$1"; cd "$work/$1" || exit 1
  cp "$examples/argon13.xyz" .
  sed -e "s/^vdwtype .*/vdwtype                 $2/" -e '/^gausstype/d' "$examples/argon.prm" > argon.prm
  [ "$3" != - ] && printf 'gausstype               %s\n' "$3" >> argon.prm
  printf 'a-expterm 184000.0\nb-expterm 12.0\nc-expterm 2.25\n' >> argon.prm
  "$gda" argon13.xyz argon.prm 5 1 N 0.01 1e10 </dev/null > run.out
}

# probe_total FILE KEY-LINES: the probe's total energy of FILE with argon.prm
# and the keyword lines given.
probe_total() {
  printf '%b' "$2" > probe.key
  "$probe" -k probe.key "$1" argon.prm 2>/dev/null | awk '$1 == "Total" {print $2}'
}

fit_line() { echo " GAUSSANNEAL  --  Annealing $1 vdw Potential with the Lennard-Jones Gaussian Fit"; }

# form | gausstype | form of the annealing curve for the probe | form of the minimum | set-up line
while IFS='|' read -r form gauss fit minimum line; do
  name="$form"; [ "$gauss" != - ] && name="$form-$gauss"
  argon_run "$name" "$form" "$gauss"; rc=$?
  [ $rc = 0 ] || { fail "$name: status $rc"; continue; }
  setup=$(grep "GAUSSANNEAL" run.out)
  expected=""; [ "$line" = yes ] && expected=$(fit_line "$form")
  if [ "$setup" != "$expected" ]; then fail "$name: set-up line '$setup', expected '$expected'"; else pass; fi
  row0=$(awk '$1 == "0" && $2 == "-2.0000" {print $3}' run.out)
  smoothed=$(probe_total argon13.xyz "vdwtype $fit\nsmoothing gda\ndeform 5\n")
  if ! same4 "$row0" "$smoothed"; then fail "$name: step-0 energy '$row0', smoothed $fit energy '$smoothed'"; else pass; fi
  printed=$(awk '/^ Global Energy Minimum for Trial   1 :/ {print $NF}' run.out)
  plain=$(probe_total argon13.001 "vdwtype $minimum\n")
  if ! same4 "$printed" "$plain"; then fail "$name: printed minimum '$printed', $minimum energy of the trial file '$plain'"
  else pass; fi
done <<'EOF'
LENNARD-JONES|-|LENNARD-JONES|LENNARD-JONES|no
BUCKINGHAM|-|BUCKINGHAM|BUCKINGHAM|no
MM3-HBOND|-|LENNARD-JONES|MM3-HBOND|yes
BUFFERED-14-7|-|LENNARD-JONES|BUFFERED-14-7|yes
GAUSSIAN|LJ-2|GAUSSIAN|LENNARD-JONES|no
GAUSSIAN|MM3-2|GAUSSIAN|LENNARD-JONES|no
GAUSSIAN|-|LENNARD-JONES|LENNARD-JONES|yes
EOF

# The Lennard-Jones force field anneals through the fit that the bundled
# "GAUSSIAN" file names: the same output and the same trial file.
if ! cmp -s "$work/LENNARD-JONES/run.out" "$work/GAUSSIAN-LJ-2/run.out"; then
  fail "Lennard-Jones and GAUSSIAN LJ-2 runs differ:"$'\n'"$(diff "$work/LENNARD-JONES/run.out" "$work/GAUSSIAN-LJ-2/run.out")"
elif ! cmp -s "$work/LENNARD-JONES/argon13.001" "$work/GAUSSIAN-LJ-2/argon13.001"; then
  fail "Lennard-Jones and GAUSSIAN LJ-2 trial files differ"
else pass; fi

# Smoothing methods: GDA anneals, every other one ends the set-up with its
# name, before the table and before a trial file exists.
while IFS='|' read -r method message; do
  dir="$work/smoothing-$method"; mkdir -p "$dir"; cd "$dir" || exit 1
  cp "$examples/argon13.xyz" "$examples/argon.prm" .
  printf 'SMOOTHING %s\n' "$method" > argon13.key
  "$gda" argon13.xyz argon.prm 5 1 N 0.01 1e10 </dev/null > run.out; rc=$?
  grep -q Infinity run.out && fail "$method: the output holds an infinite value"
  if [ -z "$message" ]; then
    printed=$(awk '/^ Global Energy Minimum for Trial   1 :/ {print $NF}' run.out)
    if [ $rc != 0 ] || [ "$printed" != -10.5542 ]; then fail "$method: status $rc, minimum '$printed'"; else pass; fi
  elif [ $rc != 1 ]; then fail "$method: status $rc"
  elif [ "$(grep GAUSSANNEAL run.out)" != " GAUSSANNEAL  --  $message" ]; then fail "$method: message '$(grep GAUSSANNEAL run.out)'"
  elif grep -q "Gaussian Density Annealing Global Optimization" run.out || [ -e argon13.001 ]; then
    fail "$method: annealed before the refusal"
  else pass; fi
done <<'EOF'
GDA|
DEM|SMOOTHING DEM is not Available for Gaussian Density Annealing at Keyword Line 1; Only GDA is Allowed
tophat|SMOOTHING tophat is not Available for Gaussian Density Annealing at Keyword Line 1; Only GDA is Allowed
STOPHAT|SMOOTHING STOPHAT is not Available for Gaussian Density Annealing at Keyword Line 1; Only GDA is Allowed
EOF

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
