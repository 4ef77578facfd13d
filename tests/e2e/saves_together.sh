#!/bin/bash
# Runs started together in one folder never write over each other's trial
# files, and each run's output names its own: six random-start argon runs of
# three trials, with seeds of their own, started at once beside each other.
# Each run's output names after each trial's minimum the file written, the
# three names of one run share one version suffix (argon13.001_2,
# argon13.002_2, argon13.003_2), no name is named twice, and the file named
# for trial t holds exactly the structure that trial t of the same run leaves
# when the run is alone in a folder of its own; so trials of two runs that
# were swapped between the files would be seen.
source "$(dirname "$0")/example_common.bash"
seeds=(11 12 13 14 15 16)

# run SEED: three trials from random starts, with the seed's keyword file.
run() { "$gda" -k "seed$1.key" argon13.xyz argon.prm 5 3 0.01 1e10 </dev/null > "run$1.out" 2>&1; }
prepare() {
  local seed
  mkdir -p "$1" && cd "$1" || exit 1
  cp "$examples/argon13.xyz" "$examples/argon.prm" .
  for seed in "${seeds[@]}"; do printf 'randomseed %d\nopenmp-threads 1\n' "$seed" > "seed$seed.key"; done
}
# named OUTPUT: the trial files that the output names, in trial order.
named() { sed -n 's/^ Final Coordinates of Trial   [123] Written to \(.*\)$/\1/p' "$1"; }

prepare "$work/together"
pids=()
for s in "${seeds[@]}"; do run "$s" & pids+=($!); done
for k in "${!pids[@]}"; do
  wait "${pids[$k]}"; rc=$?
  if [ $rc != 0 ]; then fail "run with seed ${seeds[$k]} together with others: status $rc"; else pass; fi
done

alone=""
for s in "${seeds[@]}"; do
  prepare "$work/alone$s"
  run "$s" || fail "run with seed $s alone: status $?"
  alone+=$(md5sum argon13.00[123] | awk '{print $1}')$'\n'
done
if [ "$(sort -u <<<"${alone%$'\n'}" | wc -l)" != $((3 * ${#seeds[@]})) ]; then
  fail "the seeds do not give $((3 * ${#seeds[@]})) different trials"
fi

cd "$work/together" || exit 1
all_named=""
for s in "${seeds[@]}"; do
  mapfile -t files < <(named "run$s.out")
  all_named+=$(printf '%s\n' "${files[@]}")$'\n'
  suffix=${files[0]#argon13.001}
  if [ "${files[*]}" != "argon13.001$suffix argon13.002$suffix argon13.003$suffix" ]; then
    fail "seed $s: the output names '${files[*]}', not the files of trials 1, 2 and 3 with one version"
  elif [ "$(md5sum "${files[@]}" | awk '{print $1}')" != "$(md5sum "$work/alone$s"/argon13.00[123] | awk '{print $1}')" ]; then
    fail "seed $s: the files '${files[*]}' do not hold the run's own trials"
  else pass; fi
done
if [ "$(sort <<<"${all_named%$'\n'}")" != "$(ls argon13.0*)" ]; then
  fail "the files named by the outputs are not the trial files in the folder, each once:"
  ls -la
else pass; fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
