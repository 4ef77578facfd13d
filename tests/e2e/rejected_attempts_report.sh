#!/bin/bash
# The report of rejected attempts after a trial's annealing.  The first step
# is tried at a preset size that doubles beta; from a strained start (bonds
# stretched over a random start, a bond squeezed in the structure read) its
# substeps throw the atoms out until a quartic bond overflows, and the
# integrator tries again 10**5 times shorter, at wide widths more than once.
# Those rejections are expected: where the annealing then runs to its end
# without another, they are printed only in verbose output.  Rejected attempts
# of a later step, or of a trial whose annealing ended early, are reported as
# before.  The bundled examples of README print no such line.
source "$(dirname "$0")/example_common.bash"

# count NAME EXPECTED DIR: the number of report lines in DIR/run.out.
count() {
  local n
  n=$(grep -c "Rejected Attempts" "$3/run.out")
  if [ "$n" = "$2" ]; then pass; else fail "$1: $n report lines, not $2"$'\n'"$(grep "Rejected Attempts" "$3/run.out")"; fi
}
# line NAME DIR TRIAL COUNT: DIR/run.out reports COUNT overflows in TRIAL.
line() {
  grep -qx " GAUSSANNEAL  --  Rejected Attempts of Trial   $3 :     $4, the First due to GRADIENT  --  Illegal Value for the Total Potential Energy" \
    "$2/run.out" && pass || fail "$1: no line for trial $3"$'\n'"$(grep "Rejected Attempts" "$2/run.out")"
}

# The examples, as README runs them, and the argon example with three trials
# from random starts.
example=0
for args in "$examples"/*.args "argon13.xyz argon.prm 5 3 0.01 1e10"; do
  [ -f "$args" ] && args=$(cat "$args")
  dir="$work/example_$((++example))"
  mkdir -p "$dir" && cd "$dir" || exit 1
  cp "$examples"/*.xyz "$examples"/*.prm .
  # shellcheck disable=SC2086  # the answers are words on one line
  "$gda" $args </dev/null > run.out 2>&1; rc=$?
  if [ $rc != 0 ]; then fail "gda $args: status $rc"; else count "gda $args" 0 "$dir"; fi
done

# run DIR MOLECULE KEY-LINE ANSWERS...: the fixture MOLECULE (its .xyz, .prm
# and .key) in DIR with one more keyword line.
run() {
  local dir="$work/$1" molecule="$2" key="$3"; shift 3
  mkdir -p "$dir" && cd "$dir" || exit 1
  cp "$data/$molecule".* .
  printf '%s\n' "openmp-threads 1" "$key" >> "$molecule.key"
  "$gda" "$molecule.xyz" "$@" </dev/null > run.out 2>&1
}

# An MMFF94 molecule from three random starts: at width 5 each trial rejects
# its first attempt, at width 100 the second trial its second attempt at the
# first step as well; printed under -V only.
run random_starts mmff_propanediol "randomseed 2" 5 3 0.01 1e10
count "three random starts" 0 "$work/random_starts"
run random_starts_verbose mmff_propanediol "randomseed 2" 5 3 0.01 1e10 -V
count "three random starts under -V" 3 "$work/random_starts_verbose"
for t in 1 2 3; do line "three random starts under -V" "$work/random_starts_verbose" $t 1; done
run wide_random_starts mmff_propanediol "randomseed 1" 100 3 0.01 1e10
count "three random starts at width 100" 0 "$work/wide_random_starts"
run wide_random_starts_verbose mmff_propanediol "randomseed 1" 100 3 0.01 1e10 -V
line "three random starts at width 100 under -V" "$work/wide_random_starts_verbose" 2 2

# The probe molecule (every valence term, restraints, a copper centre) from a
# random start rejects its first attempt, and its annealing stalls: the trial
# ends early, and the rejection is reported.
run stalled probe_molecule "randomseed 5" 5 1 Y 0.01 1e10
if grep -q "^ GAUSSANNEAL  --  Warning, Annealing of Trial   1 Ended at Beta" "$work/stalled/run.out"; then
  count "stalled trial" 1 "$work/stalled"
  line "stalled trial" "$work/stalled" 1 1
else fail "stalled trial: the annealing did not end early: the fixture no longer shows the case"; fi

echo "rejected_attempts_report: $passed passed, $failed failed"
[ $failed = 0 ]
