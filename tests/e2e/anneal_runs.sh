#!/bin/bash
# Whole annealing runs on the bundled hexane example: answers from the command
# line and from standard input give the same run, repeated runs with the same
# RANDOMSEED are identical, trial and save files are named with versions, the
# final structure is centred, stop files end the run with status 0 (a stop file
# older than the run is removed with a note instead) and a failure ends it
# with status 1.
source "$(dirname "$0")/example_common.bash"

# fresh DIR [KEY-LINES...]: a directory with the example and a keyword file.
fresh() {
  local dir="$work/$1"; shift
  mkdir -p "$dir"
  cp "$examples/hexane.xyz" "$examples/alkane.prm" "$dir"/
  printf 'randomseed 271828\n' > "$dir/hexane.key"
  local line
  for line in "$@"; do printf '%s\n' "$line" >> "$dir/hexane.key"; done
  cd "$dir" || exit 1
}

# The output from the first annealing table on (prompts come before it).
from_table() { sed -n '/Gaussian Density Annealing Global Optimization/,$p'; }

# 1. Two random-start trials, answered on the command line and on standard input.
fresh args
"$gda" hexane.xyz alkane.prm 100 2 0.01 1e10 </dev/null > run.out; rc=$?
[ $rc = 0 ] || fail "command-line run: status $rc"
fresh stdin
printf 'hexane.xyz\nalkane.prm\n100\n2\n0.01 1e10\n' | "$gda" > run.out; rc=$?
[ $rc = 0 ] || fail "standard-input run: status $rc"
if [ "$(from_table < "$work/args/run.out")" != "$(from_table < "$work/stdin/run.out")" ]; then
  fail "answers from the command line and from standard input give different runs"
else pass; fi
for f in hexane.001 hexane.002; do
  if ! cmp -s "$work/args/$f" "$work/stdin/$f"; then fail "trial file $f differs"; else pass; fi
done
grep -q "Enter Number of Annealing Trials \[1\] :  " run.out || fail "trial prompt missing"
grep -q "Use Randomized Initial Coordinates" run.out && fail "random-start question asked for two trials"
for t in 1 2; do
  grep -A 1 "^ Global Energy Minimum for Trial   $t :  *-\{0,1\}[0-9]*\.[0-9]\{4\}$" run.out |
    grep -q "^ Final Coordinates of Trial   $t Written to hexane.00$t$" || fail "final lines of trial $t missing"
done
grep -q "^ BS Step     Log(Beta)      Energy         Rg        Log(M2)       Status$" run.out ||
  fail "status table header missing"
grep -q "^     0        -2.0000 .*  2.0000 \{13\}$" run.out || fail "step-0 row differs"
grep -q "^ DIFFEQ  --  Normal Termination at Integration Limit$" run.out || fail "integration end missing"

# 2. The same run again in the same directory: identical output but for the
# names of its trial files, which take the next version.
cp run.out first.out
printf 'hexane.xyz\nalkane.prm\n100\n2\n0.01 1e10\n' | "$gda" > run.out
if ! cmp -s <(sed 's/^\( Final Coordinates of Trial .* Written to hexane\.00[12]\)$/\1_2/' first.out) run.out; then
  fail "a repeated run with the same RANDOMSEED differs"
else pass; fi
for f in hexane.001 hexane.002; do
  if ! cmp -s "$f" "${f}_2"; then fail "repeated trial file ${f}_2 differs or is missing"; else pass; fi
done

# 3. The final structure of a trial is centred on the origin.
awk 'NR > 1 { x += $3; y += $4; z += $5; n++ }
     END { exit !(n == 20 && x / n < 1e-5 && x / n > -1e-5 && y / n < 1e-5 && y / n > -1e-5 &&
                  z / n < 1e-5 && z / n > -1e-5) }' hexane.001 || fail "trial structure is not centred"

# 4. SAVE-CYCLE: one numbered file per save, sharing the pattern with the trial file.
fresh cycle save-cycle
"$gda" hexane.xyz alkane.prm 100 1 N 0.01 1e10 </dev/null > run.out
for f in hexane.001 hexane.000 hexane.001_2 hexane.002; do [ -f "$f" ] || fail "SAVE-CYCLE file $f missing"; done
if [ -f hexane.000 ] && [ "$(head -n 1 hexane.000)" = "$(head -n 1 hexane.xyz)" ]; then pass
else fail "SAVE-CYCLE save 0 differs"; fi
# 5. SAVE-CYCLE with ARCHIVE: every save is a frame of one archive.
fresh archive save-cycle archive
"$gda" hexane.xyz alkane.prm 100 1 N 0.01 1e10 </dev/null > run.out
frames=$(grep -c "^    20  n-Hexane" hexane.arc)
if [ -f hexane.000 ] || [ "$frames" -lt 2 ]; then fail "archive: $frames frames"; else pass; fi

# 6. The folder's stop file ends the run at the first save, with status 0,
# and the user's request is the run's last line, whenever it was made.  (The
# base name's stop file stops a run only when made after its start.)
fresh stop-varnos.end
touch -d "@$(( $(date +%s) + 10 ))" varnos.end
"$gda" hexane.xyz alkane.prm 100 1 N 0.01 1e10 </dev/null > run.out; rc=$?
expected=$'     0        -2.0000'
tail_text=$'\n     0        -2.0000     132.8673       2.6796       2.0000             \n'
tail_text+=$'\n OPTSAVE  --  Optimization Calculation Ending due to User Request\n'
out=$(cat run.out; echo x); out=${out%x}
if [ $rc != 0 ]; then fail "varnos.end: status $rc"
elif [ "${out: -${#tail_text}}" != "$tail_text" ]; then fail "varnos.end: output ends differently"
elif [ "$(grep -c "^$expected" run.out)" != 1 ]; then fail "varnos.end: not stopped at the step-0 save"
else pass; fi
[ -f varnos.end ] || fail "varnos.end was removed"
# A base-name stop file from before the run's start is removed with a note at
# the first save, and the run goes on to its end.
fresh stop-old
touch -d '1 hour ago' hexane.end
"$gda" hexane.xyz alkane.prm 100 1 N 0.01 1e10 </dev/null > run.out; rc=$?
if [ $rc != 0 ]; then fail "old stop file: status $rc"
elif [ -e hexane.end ]; then fail "old stop file kept"
elif [[ "$(grep -A 2 "^$expected" run.out)" != "$expected"*$'\n\n OPTSAVE  --  Stop File hexane.end is Older than this Run; Removed' ]]; then
  fail "old stop file: no note at the first save"
elif ! grep -q "^ Final Coordinates of Trial   1 Written to hexane.001$" run.out; then fail "old stop file stopped the run"
else pass; fi

# 7. A failure ends the run with status 1: equal initial and final beta are
# refused before the integration, which could only underflow its step.
fresh failure
"$gda" hexane.xyz alkane.prm 100 1 N 5 5 </dev/null > run.out; rc=$?
if [ $rc != 1 ]; then fail "equal beta: status $rc"
elif ! grep -q "^ GAUSSANNEAL  --  Initial Beta of 5.0000E+00 is not Below the Final Beta of 5.0000E+00$" run.out; then
  fail "equal beta: no message on the range"
else pass; fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
