#include "forcefield/fold_records.h"

#include "forcefield/torsion_folds.h"

namespace varnos {

bool read_valence_record(std::string_view routine, const KeyRecord& record, std::initializer_list<int*> classes,
                         std::initializer_list<double*> reals, int required, const ValueRange& class_range) {
  LineValues values(routine, record.line, OnRefusal::stop_after_setup);
  for (int* c : classes) values.integer(*c, class_range, Presence::required);
  int k = 0;
  for (double* v : reals) values.real(*v, {}, k++ < required ? Presence::required : Presence::optional);
  values.end();
  return !values.refused();
}

bool read_fold_record(std::string_view routine, const KeyRecord& record, int max_triples, FoldRecord& f) {
  f = FoldRecord();
  int fold[6] = {0, 0, 0, 0, 0, 0};
  LineValues values(routine, record.line, OnRefusal::stop_after_setup);
  for (int* c : {&f.c1, &f.c2, &f.c3, &f.c4}) values.integer(*c, atom_class_numbers(), Presence::required);
  // Wrapping a phase into -180..180 by whole turns has no meaning far out.
  const ValueRange phases = torsion_phases();
  for (int j = 0; j < max_triples; ++j) {
    if (!values.real(f.amplitude[j], {}, j == 0 ? Presence::required : Presence::optional)) break;
    values.real(f.phase[j], phases, Presence::required);
    values.integer(fold[j], {}, Presence::required);
  }
  values.end();
  if (values.refused()) return false;
  torsfolds(fold, f.amplitude, f.phase);
  return true;
}

}  // namespace varnos
