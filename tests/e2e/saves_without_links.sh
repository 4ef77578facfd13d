#!/bin/bash
# Trial files on file systems without hard links, and runs whose temporary
# names meet, with a preloaded stand-in for the system calls
# (tests/shim/naming_calls_shim.cpp).  The argon example, two trials from a
# fixed seed where link() fails with ENOSYS (as on some FUSE mounts) or
# EPERM, and also where the rename that refuses a taken name is missing
# (EINVAL), the run ends with status 0 and leaves the trial files of the
# run with links, byte for byte, as plain files, and no other file.  Two
# runs that share the folder from two containers draw the same temporary
# name, and the first one's link comes late: the second finds the name
# taken and draws another, the first then finds its trial file's name taken
# and takes the next version; both end with status 0, each with a complete
# trial file.  The wait only guards against a run that never writes its
# temporary file; it measures nothing.
source "$(dirname "$0")/example_common.bash"
shim="$3/tests/libnaming_calls_shim.so"
[ -f "$shim" ] || { echo "SKIPPED: $shim is not built"; exit 77; }

# run FOLDER TRIALS OUTPUT [VARIABLE=VALUE...]: the example in the folder,
# with the stand-ins set by the variables; TRIALS holds the trial answers.
run() {
  local folder=$1 trials=$2 output=$3; shift 3
  mkdir -p "$work/$folder" && cd "$work/$folder" || exit 1
  if [ ! -e argon13.key ]; then
    cp "$examples/argon13.xyz" "$examples/argon.prm" .
    printf 'randomseed 11\nopenmp-threads 1\n' > argon13.key
  fi
  # shellcheck disable=SC2086
  env LD_PRELOAD="$shim" "$@" "$gda" argon13.xyz argon.prm 5 $trials 0.01 1e10 </dev/null > "$output" 2>&1
}
# The files that the run leaves in its folder, inputs and output included.
left=$(printf '%s\n' argon.prm argon13.key argon13.xyz run.out argon13.001 argon13.002 | sort)

run links 2 run.out || fail "run with links: status $?"
reference=$(md5sum argon13.001 argon13.002)
for row in "ENOSYS NAMING_SHIM_LINK_ERRNO=38" "EPERM NAMING_SHIM_LINK_ERRNO=1" \
           "EPERM-EINVAL NAMING_SHIM_LINK_ERRNO=1 NAMING_SHIM_RENAME2_ERRNO=22"; do
  read -r label settings <<<"$row"
  # shellcheck disable=SC2086
  run "$label" 2 run.out $settings; rc=$?
  if [ $rc != 0 ]; then fail "$label: status $rc"; tail -3 run.out
  elif [ "$(md5sum argon13.001 argon13.002)" != "$reference" ]; then fail "$label: trial files differ"
  elif [ -L argon13.001 ] || [ -L argon13.002 ]; then fail "$label: a trial file is a symbolic link"
  elif [ "$(ls -A | sort)" != "$left" ]; then fail "$label: files left: $(ls -A | tr '\n' ' ')"
  else pass; fi
done

run links1 "1 N" run.out || fail "one-trial run: status $?"
reference=$(md5sum < argon13.001)
mkdir -p "$work/shared" && cd "$work/shared" || exit 1
(run shared "1 N" first.out NAMING_SHIM_FIXED_DRAW=1 NAMING_SHIM_LINK_DELAY=5; echo $? > first.status) &
for _ in $(seq 1 600); do [ -e .argon13.001.a5a5a5a5a5a5a5a5.tmp ] && break; sleep 0.05; done
(run shared "1 N" second.out NAMING_SHIM_FIXED_DRAW=1; echo $? > second.status)
wait
written() { sed -n 's/^ Final Coordinates of Trial   1 Written to \(.*\)$/\1/p' "$1"; }
if [ "$(cat first.status)" != 0 ] || [ "$(cat second.status)" != 0 ]; then
  fail "runs whose temporary names meet: status $(cat first.status) and $(cat second.status)"
elif [ "$(written first.out)" != argon13.001_2 ] || [ "$(written second.out)" != argon13.001 ]; then
  fail "runs whose temporary names meet: the first wrote '$(written first.out)', the second '$(written second.out)'"
elif [ "$(md5sum < argon13.001)" != "$reference" ] || [ "$(md5sum < argon13.001_2)" != "$reference" ]; then
  fail "runs whose temporary names meet: a trial file is not the run's trial"
elif ls -A | grep -q '\.tmp$'; then fail "runs whose temporary names meet: temporary files left"
else pass; fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
