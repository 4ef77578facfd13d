#!/bin/bash
# The keyword, parameter and coordinate files as editors and conversions write
# them, one table row each, through the energy probe (which sets up the force
# field as the program does) on the argon example.  A UTF-8 byte-order mark at
# the start of any line, or twice at the start, and lines that end in CR CR LF
# give the energy of the plain files; a file in UTF-16 or UTF-32, or one that
# holds a NUL byte, stops the set-up with a message naming it, then the
# termination line, and status 1.
set -u
data="$2"; probe="$3/tests/energy_probe"
examples="$data/../../examples"
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
termination=" VARNOS is Unable to Continue; Terminating the Current Calculation"
save="; Save It as Plain Text or UTF-8"
mark=$'\xef\xbb\xbf'

# The plain runs: without a keyword file, and with a cut-off of 5 Angstroms.
plain="2482.3121849538"; cutoff="2484.1693723836"

# Byte-order marks and wide encodings of a file, in place.
mark_line() { sed -i "$1s/^/$mark/" "$2"; }
# encode ENCODING MARK FILE: the file in that encoding, after the mark's bytes.
encode() { { printf "$2"; iconv -f UTF-8 -t "$1" "$3"; } > "$3.wide" && mv "$3.wide" "$3"; }
utf16le() { encode UTF-16LE '\xff\xfe' "$1"; }
utf16be() { encode UTF-16BE '\xfe\xff' "$1"; }
utf32le() { encode UTF-32LE '\xff\xfe\0\0' "$1"; }
unmarked_utf16le() { encode UTF-16LE '' "$1"; }
crcrlf() { sed -i 's/$/\r\r/' "$1"; }
keys() { printf '%s\n' "$@" > argon13.key; }

# row NAME STATUS WANTED SETUP: SETUP runs in a fresh folder holding
# argon13.xyz and argon.prm; with status 0 WANTED is the total energy, with
# status 1 the message line before the termination line.
row() {
  local name="$1" status="$2" wanted="$3" setup="$4" dir="$scratch/$1" out err rc
  mkdir -p "$dir" && cd "$dir" || return
  cp "$examples/argon13.xyz" "$examples/argon.prm" .
  eval "$setup"
  out=$(timeout 600 "$probe" argon13.xyz argon.prm 2>err </dev/null); rc=$?
  err=$(cat err)
  cd "$scratch" || return
  if [ "$rc" != "$status" ]; then fail "$name: exit status $rc, expected $status"$'\n'"$out"$'\n'"$err"; return; fi
  if [ "$status" = 0 ]; then
    local total
    total=$(awk '$1 == "Total" {print $2}' <<<"$out")
    if [ "$total" != "$wanted" ]; then fail "$name: total '$total', expected $wanted"$'\n'"$err"; return; fi
    if grep -q -e '  --  ' <<<"$err"; then fail "$name: a message in the set-up"$'\n'"$err"; return; fi
  else
    local last before
    last=$(awk 'NF {last = $0} END {print last}' <<<"$err")
    before=$(awk 'NF {before = last; last = $0} END {print before}' <<<"$err")
    if [ "$last" != "$termination" ] || [ "$before" != "$wanted" ]; then
      fail "$name: expected '$wanted' and the termination line at the end of"$'\n'"$err"; return
    fi
  fi
  passed=$((passed + 1))
}

row "plain files" 0 "$plain" ":"
row "plain cut-off" 0 "$cutoff" "keys 'openmp-threads 1' 'cutoff 5.0'"
row "marked keyword line after the first" 0 "$cutoff" "keys 'openmp-threads 1' 'cutoff 5.0'; mark_line 2 argon13.key"
row "keyword file with two marks at the start" 0 "$cutoff" "keys 'cutoff 5.0'; mark_line 1 argon13.key; mark_line 1 argon13.key"
row "marked parameter record in the middle" 0 "$plain" "mark_line '/^vdwtype/' argon.prm"
row "parameter file with two marks at the start" 0 "$plain" "mark_line 1 argon.prm; mark_line 1 argon.prm"
row "marked atom lines and count line" 0 "$plain" "mark_line 1 argon13.xyz; mark_line 1 argon13.xyz; mark_line 5 argon13.xyz; mark_line 14 argon13.xyz"
row "keyword lines ending in CR CR LF" 0 "$cutoff" "keys verbose 'cutoff 5.0'; crcrlf argon13.key"
row "parameter and coordinate lines ending in CR CR LF" 0 "$plain" "crcrlf argon.prm; crcrlf argon13.xyz"
row "all three files joined from marked CR LF pieces" 0 "$cutoff" \
  "keys 'openmp-threads 1' 'cutoff 5.0'
   for f in argon13.key argon.prm argon13.xyz; do
     head -n 3 \$f > a; tail -n +4 \$f > b; mark_line 1 a; mark_line 1 b; cat a b > \$f; crcrlf \$f
   done"

row "keyword file in UTF-16 LE" 1 " GETKEY  --  Keyword File argon13.key is Encoded in UTF-16$save" \
  "keys 'cutoff 5.0'; utf16le argon13.key"
row "keyword file in UTF-16 BE" 1 " GETKEY  --  Keyword File argon13.key is Encoded in UTF-16$save" \
  "keys 'cutoff 5.0'; utf16be argon13.key"
row "keyword file in UTF-16 without a mark" 1 " GETKEY  --  Keyword File argon13.key Holds a NUL Byte at Line 1$save" \
  "keys 'cutoff 5.0'; unmarked_utf16le argon13.key"
row "keyword file in UTF-32 LE" 1 " GETKEY  --  Keyword File argon13.key is Encoded in UTF-32$save" \
  "keys 'cutoff 5.0'; utf32le argon13.key"
row "parameter file in UTF-16 LE" 1 " GETPRM  --  Parameter File argon.prm is Encoded in UTF-16$save" "utf16le argon.prm"
row "parameter file in UTF-16 BE" 1 " GETPRM  --  Parameter File argon.prm is Encoded in UTF-16$save" "utf16be argon.prm"
row "coordinate file in UTF-16 LE" 1 " READXYZ  --  Coordinate File argon13.xyz is Encoded in UTF-16$save" \
  "utf16le argon13.xyz"
row "coordinate file in UTF-16 BE" 1 " READXYZ  --  Coordinate File argon13.xyz is Encoded in UTF-16$save" \
  "utf16be argon13.xyz"
row "parameter file with a NUL byte" 1 " GETPRM  --  Parameter File argon.prm Holds a NUL Byte at Line 20$save" \
  "sed -i '20s/\$/\\x00/' argon.prm"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
