// Records of the valence terms: atom classes followed by real values, and
// the torsion kinds, whose four classes are followed by (amplitude, phase,
// fold) triples filed by fold number.  The parts of a record are read alike
// in the parameter file and the keyword file.
#pragma once

#include <initializer_list>
#include <string_view>

#include "forcefield/assignment_frame.h"
#include "frame/line_values.h"

namespace varnos {

// Reads the numbers that key a record, each required and within the range.
void read_keys(LineValues& values, std::initializer_list<int*> keys, const ValueRange& range);

// Reads reals in order: the first `required` must be there, the others keep
// their presets where the line leaves them out.
void read_reals(LineValues& values, std::initializer_list<double*> reals, int required = 0);

// Reads up to `triples` (amplitude, phase, fold) triples, the first
// `required` of them required and each one whole once begun, the phases
// within torsion_phases(), and files the terms by fold into amplitude and
// phase (cleared first); nothing is filed once a value is refused.
void read_torsion_triples(LineValues& values, double amplitude[6], double phase[6], int triples, int required);

// Reads a keyword-file record of classes and reals: every class is required and within
// the range (atom_class_numbers() unless given), the first `required` reals
// are required, the others keep their presets when the line ends before
// them, and nothing may follow them.  False when the record is refused,
// after its message (the input is then marked refused and the set-up stops
// at its end).
bool read_valence_record(std::string_view routine, const KeyRecord& record, std::initializer_list<int*> classes,
                         std::initializer_list<double*> reals, int required,
                         const ValueRange& class_range = atom_class_numbers());

struct FoldRecord {
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  double amplitude[6] = {0, 0, 0, 0, 0, 0};  // by fold 1..6 (index fold - 1)
  double phase[6] = {0, 0, 0, 0, 0, 0};      // degrees, wrapped into -180..180
};

// Reads the classes and up to max_triples triples and files them by fold.
// The triples may be left out (a torsion whose folds are all zero), but a
// triple once begun must be whole.  False when the record is refused, after
// its message: a value that is no number of its kind, a class outside the
// tables, a phase too large to be wrapped, a triple cut short, a value beyond
// the last triple.
bool read_fold_record(std::string_view routine, const KeyRecord& record, int max_triples, FoldRecord& f);

}  // namespace varnos
