/*
 * Reads class keys and real values from a record in line order through one LineValues, which
 * remembers any refusal. The record readers check for surplus values with end() before asking
 * refused(), so their result covers the whole line.
 */
#include "forcefield/fold_records.h"

#include "forcefield/torsion_folds.h"

namespace varnos {

void read_keys(LineValues& values, std::initializer_list<int*> keys, const ValueRange& range) {
  for (int* key : keys) values.integer(*key, range, Presence::required);
}

void read_reals(LineValues& values, std::initializer_list<double*> reals, int required) {
  int k = 0;
  // With required = 2 and four reals, the first two must be present and the last two may keep
  // their presets.
  for (double* r : reals) values.real(*r, {}, k++ < required ? Presence::required : Presence::optional);
}

void read_torsion_triples(LineValues& values, double amplitude[6], double phase[6], int triples, int required) {
  int fold[6] = {0, 0, 0, 0, 0, 0};
  for (int j = 0; j < 6; ++j) amplitude[j] = phase[j] = 0.0;
  // Wrapping a phase into -180..180 by whole turns has no meaning far out.
  const ValueRange phases = torsion_phases();
  for (int j = 0; j < triples; ++j) {
    // A missing amplitude ends the list, leaving later folds at 0. The arrays hold six entries, so
    // triples must not exceed 6.
    if (!values.real(amplitude[j], {}, j < required ? Presence::required : Presence::optional)) break;
    values.real(phase[j], phases, Presence::required);
    values.integer(fold[j], {}, Presence::required);
  }
  // After a refusal the arrays may hold values still in reading order, not by fold, so callers
  // must discard them.
  if (!values.refused()) torsfolds(fold, amplitude, phase);
}

bool read_valence_record(std::string_view routine, const KeyRecord& record, std::initializer_list<int*> classes,
                         std::initializer_list<double*> reals, int required, const ValueRange& class_range) {
  LineValues values(routine, record.line, OnRefusal::stop_after_setup);
  read_keys(values, classes, class_range);
  read_reals(values, reals, required);
  values.end();
  return !values.refused();
}

bool read_fold_record(std::string_view routine, const KeyRecord& record, int max_triples, FoldRecord& f) {
  f = FoldRecord();
  LineValues values(routine, record.line, OnRefusal::stop_after_setup);
  read_keys(values, {&f.c1, &f.c2, &f.c3, &f.c4}, atom_class_numbers());
  read_torsion_triples(values, f.amplitude, f.phase, max_triples, 0);
  values.end();
  return !values.refused();
}

}  // namespace varnos
