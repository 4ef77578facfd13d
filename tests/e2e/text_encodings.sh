#!/bin/bash
# The keyword, parameter and coordinate files as editors, conversions and
# pasting write them, one table row each, through the energy probe (which sets
# up the force field as the program does) on the argon example.  A UTF-8
# byte-order mark at the start of any line, or twice at the start, a no-break
# space or another character that shows as blank space or as nothing before
# the first word, and lines that end in CR CR LF, in a lone CR or in LF CR
# give the energy of the plain files; a file in UTF-16 or UTF-32, or one that
# holds a NUL byte, stops the set-up with a message naming it, then the
# termination line, and status 1, and so do a setting joined to its value
# with a trailing comment, a no-break space between a keyword and its value,
# a keyword that hides characters which do not show, and values that hold
# them, each with its refusal shown in visible characters and the set-up's
# closing line.  Last, whole annealing runs of the program with a wall that
# such a line sets.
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
# status 1 the message lines before the termination line.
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
    local last before count
    count=$(wc -l <<<"$wanted")
    last=$(awk 'NF {last = $0} END {print last}' <<<"$err")
    before=$(awk NF <<<"$err" | tail -n $((count + 1)) | head -n "$count")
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

# Characters that show as blank space or as nothing before the first word.
no_break=$'\xc2\xa0'
# Unicode's White_Space becomes a blank and its Default_Ignorable_Code_Point is
# dropped: among them a soft hyphen, a line separator, a next-line control (in
# UTF-8 and as a Latin-1 byte), a left-to-right mark and embedding.
soft_hyphen=$'\xc2\xad'
for space in "$no_break" $'\xa0' $'\xe2\x80\x8b' $'\f' $'\v' " $mark" $'\t\xe3\x80\x80' "$soft_hyphen" \
  $'\xe2\x80\xa8' $'\xc2\x85' $'\x85' $'\xe2\x80\x8e' $'\xe2\x80\xaa'; do
  shown=$(printf '%s' "$space" | od -An -tx1 | tr -d ' ')
  row "keyword line after bytes $shown" 0 "$cutoff" "keys 'openmp-threads 1' \$'$space'cutoff\ 5.0"
done
row "no-break space before a parameter record" 0 "$plain" "sed -i 's/^vdwtype/$no_break&/' argon.prm"
row "soft hyphen before a parameter record" 0 "$plain" "sed -i 's/^vdwtype/$soft_hyphen&/' argon.prm"
row "no-break space before the count line and atom lines" 0 "$plain" "sed -i 's/^/$no_break/' argon13.xyz"
row "line separator and direction mark before the atom lines" 0 "$plain" \
  "sed -i '2,\$s/^/'\$'\\xe2\\x80\\xa8\\xe2\\x80\\x8e''/' argon13.xyz"
row "comment line prefixed by a no-break space" 0 "$plain" "keys '${no_break}Cutoff: 9 Angstrom is plenty here'"

# Lone carriage returns end lines.
row "keyword file with CR line ends, a comment first" 0 "$cutoff" \
  "printf '# key file\\rcutoff 5.0\\ropenmp-threads 1\\r' > argon13.key"
row "keyword file with LF CR line ends" 0 "$cutoff" "printf 'openmp-threads 1\\n\\rcutoff 5.0\\n' > argon13.key"
row "lone CR before a parameter record" 0 "$plain" "sed -i 's/^vdwtype/\\r&/' argon.prm"
row "parameter and coordinate files with CR line ends" 0 "$plain" \
  "for f in argon.prm argon13.xyz; do tr '\\n' '\\r' < \$f > a && mv a \$f; done"

# Refused lines, shown as written, with invisible characters made visible.
closing=" MECHANIC  --  Some Keyword or Parameter Values were Refused"
joins="Only a Blank, a Tab or a Comma may Follow a Keyword"
row "joined setting with a trailing comment" 1 \
  " MECHANIC  --  cutoff=5.0 Joins the Keyword CUTOFF to Other Text at Keyword Line 2; $joins"$'\n'"$closing" \
  "keys 'openmp-threads 1' 'cutoff=5.0 # Angstrom'"
row "joined parameter setting with a trailing comment" 1 \
  " READPRM  --  vdwtype=GAUSSIAN Joins the Keyword VDWTYPE to Other Text at Line 12; $joins"$'\n'"$closing" \
  "sed -i 's/^vdwtype .*/vdwtype=GAUSSIAN # comment/' argon.prm"
row "no-break space between a keyword and its value" 1 \
  " MECHANIC  --  cutoff<U+00A0>5.0 Joins the Keyword CUTOFF to Other Text at Keyword Line 2; $joins"$'\n'"$closing" \
  "keys 'openmp-threads 1' 'cutoff${no_break}5.0'"

# A keyword that hides characters plainly means that keyword; values show the
# characters that terminals act on or that do not show.
hides="Retype the Keyword without Them"
for hidden in "cut${soft_hyphen}off" $'cut\xe2\x80\x8boff' $'\x01cutoff' $'\xe2\x80cutoff'; do
  shown=$(printf '%s' "$hidden" | od -An -tx1 | tr -d ' ')
  row "keyword with hidden bytes $shown" 1 \
    " MECHANIC  --  $(sed -e 's/\xc2\xad/<U+00AD>/' -e 's/\xe2\x80\x8b/<U+200B>/' -e 's/\x01/<U+0001>/' \
      -e 's/\x80/<U+0080>/' <<<"$hidden") Hides Characters in the Keyword CUTOFF at Keyword Line 2; $hides"$'\n'"$closing" \
    "keys 'openmp-threads 1' \$'$hidden 5.0'"
done
row "C1 control in a value" 1 \
  " CUTOFFKEYS  --  CUTOFF 5.0<U+009B>2J is not a Finite Number at Keyword Line 2"$'\n'"$closing" \
  "keys 'openmp-threads 1' \$'cutoff 5.0\\xc2\\x9b2J'"
row "direction mark after a value" 1 \
  " CUTOFFKEYS  --  CUTOFF 5.0<U+200E> is not a Finite Number at Keyword Line 2"$'\n'"$closing" \
  "keys 'openmp-threads 1' \$'cutoff 5.0\\xe2\\x80\\x8e'"

# gda_row NAME WANTED KEY-LINE...: a whole run of the program from a random
# start under the key lines; WANTED is its global minimum (status 0), or a
# message line of a run that stops at set-up (status 1).
gda_row() {
  local name="$1" wanted="$2" dir="$scratch/gda $1" out rc
  shift 2
  mkdir -p "$dir" && cd "$dir" || return
  cp "$examples/argon13.xyz" "$examples/argon.prm" .
  keys 'openmp-threads 1' 'randomseed 3' "$@"
  out=$(timeout 600 "$gda" argon13.xyz argon.prm 5 1 N 0.01 1e10 2>&1 </dev/null); rc=$?
  cd "$scratch" || return
  local found=0
  if [[ "$wanted" == " "* ]]; then
    [ "$rc" = 1 ] && grep -qxF -- "$wanted" <<<"$out" && found=1
  else
    [ "$rc" = 0 ] && grep -q "Global Energy Minimum for Trial   1 : *$wanted\$" <<<"$out" && found=1
  fi
  if [ "$found" = 1 ]; then
    passed=$((passed + 1))
  else
    fail "gda $name: status $rc, expected '$wanted' in"$'\n'"$(grep -e '  --  ' -e 'Global' <<<"$out" | tail -n 5)"
  fi
}
gda="$1"
gda_row "wall" "-0.3064" "wall 2.0"
gda_row "no wall" "-10.5542"
gda_row "wall after a no-break space" "-0.3064" "${no_break}wall 2.0"
gda_row "wall after a lone CR" "-0.3064" $'\rwall 2.0'
gda_row "wall after a line separator" "-0.3064" $'\xe2\x80\xa8wall 2.0'
gda_row "wall with a soft hyphen" \
  " MECHANIC  --  wa<U+00AD>ll Hides Characters in the Keyword WALL at Keyword Line 3; $hides" $'wa\xc2\xadll 2.0'
gda_row "joined wall with a trailing comment" \
  " MECHANIC  --  wall=2.0 Joins the Keyword WALL to Other Text at Keyword Line 3; $joins" \
  "wall=2.0  # keep the cluster together"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
