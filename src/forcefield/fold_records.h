// Keyword-file records of the torsion kinds: four classes followed by
// (amplitude, phase, fold) triples, filed by fold number.
#pragma once

#include <string_view>

#include "forcefield/assignment_frame.h"

namespace varnos {

struct FoldRecord {
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  double amplitude[6] = {0, 0, 0, 0, 0, 0};  // by fold 1..6 (index fold - 1)
  double phase[6] = {0, 0, 0, 0, 0, 0};      // degrees, wrapped into -180..180
};

// Reads the classes and up to max_triples triples and files them by fold.
// False when the record is rejected (a non-finite value, a class outside the
// tables, or a phase too large to be wrapped), after its message.
bool read_fold_record(std::string_view routine, const KeyRecord& record, int max_triples, FoldRecord& f);

}  // namespace varnos
