// The MMFF94 parameter tables read from the parameter file, and the pi-bond
// pairs that the MMFF-PIBOND keyword gives.
//
// Small tables (bond, bond-charge-increment, element and per-class values) are
// dense and allocated at the first MMFF record, so a run without MMFF records
// holds none of them.  The angle and stretch-bend tables would hold millions of
// entries as dense arrays; they are kept as hashed maps from (type, classes) to
// their values instead.  Every accessor returns the value of a table that no
// record filled (1000 or 0, as below) for keys that were never stored.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "forcefield/param_tables.h"
#include "frame/arrays.h"

namespace varnos {

constexpr int MMFF_CLASSES = 100;        // MMFF classes and atomic numbers of the indexed tables
constexpr int MMFF_WIDE_CLASSES = 1000;  // classes of the MMFFVDW and MMFFPBCI values
constexpr int MAXMMFFEQUIV = 500;        // MMFFEQUIV rows
constexpr int MAXMMFFTORS = 2000;        // entries of each MMFF torsion list
constexpr int MAXMMFFAROM = 5000;        // rows of each MMFFAROM table
constexpr int MAXMMFFPIBOND = 500;       // MMFF-PIBOND pairs
constexpr double MMFF_MISSING = 1000.0;  // value of an entry that no record gave

struct PrmMmff {
  // Per class 1..1000 (MMFFVDW): the second, third and fourth value, and the
  // donor-acceptor letter ("D", "A", or as given).
  Array1<double> mmff_vdw_n, mmff_vdw_a, mmff_vdw_alpha;
  Array1<std::string> mmff_vdw_da;
  // (class, class, bond type 0..1), default 1000.
  Array3<double> mmff_bond_k, mmff_bond_length, mmff_bci;
  // Per element pair and per element (MMFFBONDER, MMFFCOVRAD), default 0.
  Array2<double> mmff_bonder_length, mmff_bonder_k;
  Array1<double> mmff_covrad, mmff_electroneg;
  // Per class 1..1000 (MMFFPBCI), default 0.
  Array1<double> mmff_pbci, mmff_pbci_adjust;
  // (row, row, row) with rows 0..4 (MMFFDEFSTBN), default 0.
  Array3<double> mmff_defstbn1, mmff_defstbn2;
  // (level 1..5, atom type 1..500), default 1000.
  Array2<int> mmff_equiv;
  // (property 1..7, class 1..100): crd, val, pilp, mltb, arom, lin, sbmb; default 0.
  Array2<int> mmff_prop;
  // Angle tables by (angle type 0..8, end class 0..100, centre class 1..100,
  // end class 0..100): force constant and ideal angle.
  std::unordered_map<std::uint32_t, std::pair<double, double>> mmff_angle;
  // Stretch-bend tables by (type 0..11, class, class, class): the two constants.
  std::unordered_map<std::uint32_t, std::pair<double, double>> mmff_strbnd;
  // MMFFAROM tables 1..3 by (row 1..5000, column 1..6), default 0.
  std::unordered_map<std::uint32_t, int> mmff_arom;
  // MMFFTORSION lists of torsion types 1 and 2: keys (torsion rule) and
  // (amplitude, phase) of folds 1 to 3, at the running entry numbers of the
  // TORSION list; values default to 1000.
  KeyList mmff_torsion1_key{MAXMMFFTORS, 16}, mmff_torsion2_key{MAXMMFFTORS, 16};
  Array2<double> mmff_torsion1_fold1, mmff_torsion1_fold2, mmff_torsion1_fold3;
  Array2<double> mmff_torsion2_fold1, mmff_torsion2_fold2, mmff_torsion2_fold3;
  // MMFF-PIBOND atom pairs as given (filled by kbondmmff()).
  int mmff_pibond_count = 0;
  Array1<int> mmff_pibond_first, mmff_pibond_second;

  PrmMmff();
  PrmMmff(const PrmMmff&) = delete;
  void reset();
  // Allocates the dense tables with their defaults (at the first MMFF record).
  void allocate_dense();
  bool dense() const { return mmff_bond_k.allocated(); }

  // Look-ups; keys outside the tables give the default of the table.
  double bond_k(int c1, int c2, int type) const;
  double bond_length(int c1, int c2, int type) const;
  double bci(int c1, int c2, int type) const;
  double bonder_length(int e1, int e2) const;
  double bonder_k(int e1, int e2) const;
  double covrad(int e) const;
  double electroneg(int e) const;
  double pbci(int c) const;
  double pbci_adjust(int c) const;
  double defstbn(int table, int r1, int r2, int r3) const;
  int equiv(int level, int type) const;
  int prop(int property, int c) const;
  int arom(int table, int row, int column) const;
  std::pair<double, double> angle(int type, int c1, int c2, int c3) const;
  std::pair<double, double> strbnd(int type, int c1, int c2, int c3) const;
  // Folds k = 1..3 of the MMFF torsion list of type 1 or 2.
  Array2<double>& torsion_fold(int type, int k);
  KeyList& torsion_key(int type) { return type == 1 ? mmff_torsion1_key : mmff_torsion2_key; }

  static std::uint32_t angle_index(int type, int c1, int c2, int c3);
  static std::uint32_t strbnd_index(int type, int c1, int c2, int c3);
  static std::uint32_t arom_index(int table, int row, int column);

  // Pi-bond pairs: cleared, added, and tested as given (first, second) or in
  // either order.
  void clear_pibonds();
  void add_pibond(int first, int second);
  bool pibond_as_given(int first, int second) const;
  bool pibond_either(int a, int b) const { return pibond_as_given(a, b) || pibond_as_given(b, a); }

 private:
  double by_pair_and_type(const Array3<double>& table, int c1, int c2, int type) const;
  double by_elements(const Array2<double>& table, int e1, int e2) const;
  std::unordered_set<std::uint64_t> pibond_pairs_;
};
extern PrmMmff prm_mmff;

// Periodic-table row of an element: 0 for hydrogen, 1 for 3..10, 2 for 11..18,
// 3 for 19..36, 4 for 37..54; -1 for any other atomic number.
int mmff_periodic_row(int atomic_number);

}  // namespace varnos
