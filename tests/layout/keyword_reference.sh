#!/usr/bin/env bash
# The keyword reference (docs/keywords.md) against the readers in the source:
# every keyword that a reader accepts has a row on the page, and every row
# names a keyword that a reader accepts; the same for the record kinds of the
# parameter file, whose "Keyword file" column must say truly whether the
# keyword file takes the record as well.  The table of names in the source
# (frame/keyword_names.cpp), by which the first words of the lines that no
# reader took are checked, must hold the same names, each with the files that
# read it.  README links the page, and both say
# in one block, the same in each, what a value may look like.
#
# What the readers accept is read from the source, in the forms they use:
#  - keyword-file readers find their lines with key_records({"BOND", "BOND5",
#    ...}) and compare the upper-cased first word of a line with literal
#    names: keyword == "CUTOFF", r.keyword == "GKC"; the van der Waals set-up
#    finds its records through class_records("VDW", ...) and
#    pair_records("VDWPR", ...);
#  - the force-field settings (read from both files) are the rows of the
#    keyword table in system/ff_settings.cpp: sw("BONDTERM", 1),
#    real("BONDUNIT", ...), {"VDWTYPE", Form::VdwForm}, ...;
#  - the parameter-file records are the names compared in readprm() and
#    mmff_record() of forcefield/parameter_file.cpp, and the rows of the
#    table of pair records there: {"VDWPR", run.vdwpr, ...};
#  - the table of names: keyword("CUTOFF") (the keyword file alone),
#    setting("BONDTERM") (a force-field setting, both files), record("BOND")
#    (a record of both files), parameter_record("MMFFBOND") (the parameter
#    file alone).
# Every one of these forms must yield names, so that a reader rewritten into
# another form fails this test instead of leaving the comparison unnoticed.
#
# Usage: keyword_reference.sh [repository root]   (default: two folders up)
set -u
root=${1:-"$(cd "$(dirname "$0")/../.." && pwd)"}
src="$root/src"
page="$root/docs/keywords.md"
readme="$root/README.md"
prm_reader="$src/forcefield/parameter_file.cpp"
ff_table="$src/system/ff_settings.cpp"
name_table="$src/frame/keyword_names.cpp"
for f in "$page" "$readme" "$prm_reader" "$ff_table" "$name_table"; do
  [ -f "$f" ] || { echo "keyword_reference: $f is missing"; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
fail() { echo "FAIL: $*"; bad=1; }

names() { grep -oE '"[A-Z][A-Z0-9-]*"' | tr -d '"'; }
# Collects the names of one form into file $1 and fails when there are none.
form() {
  local label="$1" out="$work/$2"
  names | sort -u > "$out"
  [ -s "$out" ] || fail "no names found in the form: $label (has the reader changed its form?)"
}

# The record reader's two functions, and the rest of the source.
awk '/^void (readprm|mmff_record)\(/ { on = 1 } on { print } on && /^}/ { on = 0 }' "$prm_reader" > "$work/prm_reader"
awk '/^void (readprm|mmff_record)\(/ { on = 1 } !on { print } on && /^}/ { on = 0 }' "$prm_reader" > "$work/prm_rest"
compare='\b(keyword|kw|k) *[!=]= *"[A-Z][A-Z0-9-]*"'

grep -oE "$compare" "$work/prm_reader" | form "record names compared in readprm and mmff_record" prm_compared
grep -oE '\{"[A-Z][A-Z0-9-]*", run\.' "$work/prm_reader" | form "table of pair records in readprm" prm_table

{
  find "$src" \( -name '*.cpp' -o -name '*.h' \) ! -path "$prm_reader" -print0 | xargs -0 cat
  cat "$work/prm_rest"
} | grep -oE "$compare" | form "keyword names compared by the keyword-file readers" key_compared
find "$src" \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 grep -hozE 'key_records\(\{[^}]*\}' |
  tr '\0' '\n' | form "key_records({...}) lists" key_records
find "$src" \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 grep -hoE '\b(class_records|pair_records)\("[A-Z][A-Z0-9-]*"' |
  form "class_records and pair_records of the van der Waals set-up" key_vdw
grep -hoE '\b(sw|word|real|scale|integer|flag)\("[A-Z][A-Z0-9-]*"|\{"[A-Z][A-Z0-9-]*", Form::' "$ff_table" |
  form "keyword table of the force-field settings" key_settings

# The table of names, by the files that read each.
table_form() { grep -oE "\\b($1)\\(\"[A-Z][A-Z0-9-]*\"" "$name_table" | form "$2" "$3"; }
table_form 'keyword|setting' "keyword( and setting( in the table of names" table_keywords
table_form 'setting' "setting( in the table of names" table_settings
table_form 'record|parameter_record' "record( and parameter_record( in the table of names" table_records
table_form 'record' "record( in the table of names" table_records_both
for name in $(grep -oE '"[A-Z][A-Z0-9-]*"' "$name_table" | tr -d '"' | sort | uniq -d); do
  fail "$name has more than one entry in the table of names"
done
sort -u "$work/table_keywords" "$work/table_records_both" > "$work/table_keyword_file"

sort -u "$work/prm_compared" "$work/prm_table" > "$work/records_source"
sort -u "$work/key_compared" "$work/key_records" "$work/key_vdw" "$work/key_settings" > "$work/keywords_source"

# The page: table rows whose first cell holds names in backquotes.  Rows
# before the heading "## Parameter-file records" are keywords, rows after it
# record kinds, whose fifth cell says whether the keyword file takes them.
grep -q '^## Parameter-file records' "$page" || fail "$page has no heading '## Parameter-file records'"
awk -F'|' -v out="$work" '
  /^## Parameter-file records/ { records = 1 }
  /^\|/ && $2 ~ /`/ {
    cell = $2
    while (match(cell, /`[^`]*`/)) {
      name = substr(cell, RSTART + 1, RLENGTH - 2)
      cell = substr(cell, RSTART + RLENGTH)
      if (name !~ /^[A-Z][A-Z0-9-]*$/) { print "row names no keyword: " name > (out "/page_errors"); continue }
      print name > (out "/page_all")
      if (!records) { print name > (out "/page_keywords"); continue }
      print name > (out "/page_records")
      flag = $5; gsub(/ /, "", flag)
      if (flag == "yes") print name > (out "/page_records_keyfile")
      else if (flag != "no") print "record " name " has \"" $5 "\" in its Keyword file column" > (out "/page_errors")
    }
  }' "$page"
for f in page_all page_keywords page_records page_records_keyfile page_errors; do touch "$work/$f"; done
while read -r line; do fail "$line"; done < "$work/page_errors"
for name in $(sort "$work/page_all" | uniq -d); do fail "$name has more than one row on the page"; done

sort -u "$work/page_records" > "$work/records_page"
sort -u "$work/page_keywords" "$work/page_records_keyfile" > "$work/keywords_page"
sort -u "$work/page_keywords" > "$work/keywords_rows"
sort -u "$work/page_records_keyfile" > "$work/records_keyfile_rows"

# Names that the source takes but the page lacks, then names on the page
# that the source does not take.
differ() {
  local source="$work/$1" on_page="$work/$2" lacking="$3" extra="$4" name
  for name in $(comm -23 "$source" "$on_page"); do fail "$name $lacking"; done
  for name in $(comm -13 "$source" "$on_page"); do fail "$name $extra"; done
}
differ records_source records_page "is a record kind of the parameter file but has no row among the records" \
  "has a row among the records, but the parameter-file reader does not take it"
differ keywords_source keywords_page "is read from the keyword file but is not on the page as a keyword or as a record marked yes" \
  "is on the page as a keyword (or a record marked yes), but no keyword-file reader takes it"

# The table of names against the page and the readers.
differ table_keywords keywords_rows "is a keyword in the table of names but has no row among the keywords" \
  "has a row among the keywords but is no keyword in the table of names"
differ table_records records_page "is a record in the table of names but has no row among the records" \
  "has a row among the records but is no record in the table of names"
differ table_records_both records_keyfile_rows "is a record of both files in the table of names, but its row says no" \
  "is marked yes on the page, but the table of names has it as a record of the parameter file alone"
differ table_settings key_settings "is a setting in the table of names, but the force-field settings do not read it" \
  "is read by the force-field settings, but the table of names has it as no setting"
differ table_keyword_file keywords_source "is read from the keyword file by the table of names, but no keyword-file reader takes it" \
  "is read by a keyword-file reader, but the table of names has it as no name of the keyword file"
differ table_records records_source "is a record in the table of names, but the parameter-file reader does not take it" \
  "is taken by the parameter-file reader, but is no record in the table of names"

grep -q '(docs/keywords.md)' "$readme" || fail "README does not link docs/keywords.md"

# What a value may look like is said once in README and once on the page, in
# one block that is the same in both; the column it names as the last one
# read is the readers' line length.
value_forms() { awk '/^<!-- value-forms/ { on = 1; n++ } on { print } /^<!-- \/value-forms -->/ { on = 0 }' "$1"; }
for f in "$readme" "$page"; do
  count=$(grep -c '^<!-- value-forms' "$f")
  [ "$count" = 1 ] || fail "$f holds $count blocks on what a value may look like, not one"
done
value_forms "$readme" > "$work/forms_readme"
value_forms "$page" > "$work/forms_page"
cmp -s "$work/forms_readme" "$work/forms_page" ||
  fail "README and docs/keywords.md say differently what a value may look like:"$'\n'"$(diff "$work/forms_readme" "$work/forms_page")"
line_length=$(grep -oE 'LINE_LENGTH = [0-9]+' "$src/frame/sizes.h" | grep -oE '[0-9]+$')
grep -q "Lines are read to column $line_length\." "$work/forms_readme" ||
  fail "the block on values does not name column $line_length, the readers' line length"

if [ "$bad" -eq 0 ]; then
  echo "keyword_reference: $(wc -l < "$work/keywords_source") keywords and $(wc -l < "$work/records_source") record kinds, each on the page"
fi
exit "$bad"
