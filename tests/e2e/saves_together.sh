#!/bin/bash
# Runs started together in one folder never write over each other's trial
# files: six random-start argon runs with seeds of their own, started at once
# beside each other, leave six trial files (argon13.001, argon13.001_2, ...)
# that hold exactly the structures the same six runs leave when each runs
# alone in a folder of its own.
source "$(dirname "$0")/example_common.bash"
seeds=(11 12 13 14 15 16)

# run SEED: one trial from a random start, with the seed's keyword file.
run() { "$gda" -k "seed$1.key" argon13.xyz argon.prm 5 1 Y 0.01 1e10 </dev/null > "run$1.out" 2>&1; }
prepare() {
  local seed
  mkdir -p "$1" && cd "$1" || exit 1
  cp "$examples/argon13.xyz" "$examples/argon.prm" .
  for seed in "${seeds[@]}"; do printf 'randomseed %d\n' "$seed" > "seed$seed.key"; done
}

prepare "$work/together"
pids=()
for s in "${seeds[@]}"; do run "$s" & pids+=($!); done
for k in "${!pids[@]}"; do
  wait "${pids[$k]}"; rc=$?
  if [ $rc != 0 ]; then fail "run with seed ${seeds[$k]} together with others: status $rc"; else pass; fi
done
together=$(md5sum argon13.001* | awk '{print $1}' | sort)

alone=""
for s in "${seeds[@]}"; do
  prepare "$work/alone$s"
  run "$s" || fail "run with seed $s alone: status $?"
  alone+=$(md5sum argon13.001 | awk '{print $1}')$'\n'
done
alone=$(sort <<<"${alone%$'\n'}")

if [ "$(sort -u <<<"$alone" | wc -l)" != ${#seeds[@]} ]; then fail "the seeds do not give ${#seeds[@]} different trials"
elif [ "$together" != "$alone" ]; then
  fail "trial files of runs started together differ from the runs alone:"
  ls -la "$work/together"
else pass; fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
