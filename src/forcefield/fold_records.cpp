#include "forcefield/fold_records.h"

#include <cmath>
#include <string>

#include "forcefield/torsion_folds.h"
#include "frame/format.h"

namespace varnos {

bool read_fold_record(std::string_view routine, const KeyRecord& record, int max_triples, FoldRecord& f) {
  f = FoldRecord();
  int fold[6] = {0, 0, 0, 0, 0, 0};
  RecordReader reader(routine, record);
  reader.read(f.c1, f.c2, f.c3, f.c4);
  for (int j = 0; j < max_triples && reader.ok(); ++j) reader.read(f.amplitude[j], f.phase[j], fold[j]);
  if (!reader.accepted_whole() || !classes_in_range(routine, record, {f.c1, f.c2, f.c3, f.c4})) return false;
  for (int j = 0; j < max_triples; ++j)
    if (std::fabs(f.phase[j]) > max_torsion_phase) {
      std::string value = fmt::ES(f.phase[j], 12, 4);
      value.erase(0, value.find_first_not_of(' '));
      reject_key_record(routine, record, "Torsion Phase " + value + " out of Range");
      return false;
    }
  torsfolds(fold, f.amplitude, f.phase);
  return true;
}

}  // namespace varnos
