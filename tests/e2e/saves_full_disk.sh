#!/bin/bash
# A save that does not fit on the disk stops the run with status 1 and a
# message naming the file, and leaves no empty or partial file.  Each row runs
# the argon example on a small private memory file system filled up to the
# number of free 4 KB pages given: none (the new trial file cannot be
# written), one (the trial file is written; the final structure, written
# beside it before it replaces it, cannot be, so the trial file keeps the
# starting structure) and one with SAVE-CYCLE (the first numbered save cannot
# be written).  Mounting needs root or unprivileged user namespaces; without
# either the test is skipped with a message (status 77).
source "$(dirname "$0")/example_common.bash"

# The part run inside a private mount namespace: mounts the file system on
# $work/disk, fills it, runs the example there and copies what it left (the
# run's output goes to $work/out from the start).
cat > "$work/inner.sh" <<'EOF'
set -u
gda=$1; examples=$2; work=$3; pages=$4; key=$5
mount -t tmpfs -o size=128k tmpfs "$work/disk" 2>/dev/null || exit 77
cd "$work/disk" || exit 1
cp "$examples/argon13.xyz" "$examples/argon.prm" .
[ -n "$key" ] && printf '%s\n' "$key" > argon13.key
n=0
while head -c 4096 /dev/zero > "fill$n" 2>/dev/null; do n=$((n + 1)); done
rm -f "fill$n"
for ((k = 1; k <= pages; k++)); do rm -f "fill$((n - k))"; done
"$gda" argon13.xyz argon.prm 5 1 N 0.01 1e10 </dev/null > "$work/out/run.out" 2>&1
echo $? > "$work/out/status"
ls -A | grep -v '^fill' > "$work/out/files"
for f in argon13.0*; do [ -e "$f" ] && cp "$f" "$work/out/"; done
exit 0
EOF

# row PAGES KEYWORD MESSAGE FILES: the run's status must be 1, its output must
# hold MESSAGE, and the folder must hold exactly FILES besides the inputs.
row() {
  local pages=$1 key=$2 message=$3 files=$4 rc
  rm -rf "$work/out" "$work/disk"; mkdir "$work/out" "$work/disk"
  unshare -m bash "$work/inner.sh" "$gda" "$examples" "$work" "$pages" "$key" 2>/dev/null; rc=$?
  if [ $rc = 77 ] || [ $rc = 1 ]; then
    unshare -rm bash "$work/inner.sh" "$gda" "$examples" "$work" "$pages" "$key" 2>/dev/null; rc=$?
  fi
  if [ $rc != 0 ]; then
    echo "SKIPPED: no small file system can be mounted here (needs root or user namespaces)"
    exit 77
  fi
  local label="$pages free page(s) ${key:+with $key}"
  local status; status=$(cat "$work/out/status")
  local left; left=$(grep -v -e '^argon13.xyz$' -e '^argon.prm$' -e '^argon13.key$' "$work/out/files" | tr '\n' ' ')
  if [ "$status" != 1 ]; then fail "$label: status $status"
  elif ! grep -qxF "$message" "$work/out/run.out"; then
    fail "$label: no line '$message'"; tail -5 "$work/out/run.out"
  elif [ "$left" != "$files" ]; then fail "$label: files left '$left', expected '$files'"
  else pass; fi
}

row 0 "" " GAUSSANNEAL  --  Unable to Write the File argon13.001 (No space left on device)" ""
row 1 "" " GAUSSANNEAL  --  Unable to Write the File argon13.001 (No space left on device)" "argon13.001 "
# The trial file left holds the whole starting structure: the count line and 13 atoms.
if [ "$(wc -l < "$work/out/argon13.001")" = 14 ] && head -n 1 "$work/out/argon13.001" | grep -q '^    13 '; then pass
else fail "the trial file left is not the complete starting structure"; fi
grep -q "^ Global Energy Minimum for Trial   1 :" "$work/out/run.out" || fail "the trial's minimum was not printed"
row 1 "save-cycle" " OPTSAVE  --  Unable to Write the File argon13.000 (No space left on device)" "argon13.001 "

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
