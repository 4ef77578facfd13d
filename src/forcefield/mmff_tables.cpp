/*
 * Holds the MMFF94 parameter tables in one shared object and answers lookups from the assignment
 * rules. Tables indexed by class or element are dense arrays that allocate_dense() creates
 * together, whereas angle, stretch-bend and aromatic entries sit in maps under packed integer
 * keys. Lookups test the class, element or type they are given and return a missing-value marker
 * or 0 when there is nothing, so the rules can ask first and judge the answer. Pi-bond pairs are
 * kept both as arrays and as a set for quick tests, and the two must change together.
 */
#include "forcefield/mmff_tables.h"

#include <algorithm>

namespace varnos {

PrmMmff prm_mmff;

namespace {

bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Marks only the added columns as missing: growing from 2 to 4 columns fills 3 and 4 and leaves
// stored values alone.
void fit_folds(int n, Array2<double>& fold) {
  const long old = fold.allocated() ? fold.size2() : 0;
  fold.resize(2, n);
  for (long i = old + 1; i <= n; ++i) fold(1, i) = fold(2, i) = MMFF_MISSING;
}

}  // namespace

// Ties the three fold arrays of each torsion table to its key list, so that a new key has its fold
// columns ready. The callbacks hold this object's address, so it must stay where it was
// constructed.
PrmMmff::PrmMmff() {
  mmff_torsion1_key.on_grow([this](int n) {
    for (int k = 1; k <= 3; ++k) fit_folds(n, torsion_fold(1, k));
  });
  mmff_torsion2_key.on_grow([this](int n) {
    for (int k = 1; k <= 3; ++k) fit_folds(n, torsion_fold(2, k));
  });
}

void PrmMmff::reset() {
  for (Array1<double>* a : {&mmff_vdw_n, &mmff_vdw_a, &mmff_vdw_alpha, &mmff_covrad, &mmff_electroneg, &mmff_pbci,
                            &mmff_pbci_adjust})
    a->release();
  mmff_vdw_da.release();
  for (Array3<double>* a : {&mmff_bond_k, &mmff_bond_length, &mmff_bci, &mmff_defstbn1, &mmff_defstbn2})
    a->release();
  mmff_bonder_length.release();
  mmff_bonder_k.release();
  mmff_equiv.release();
  mmff_prop.release();
  mmff_angle = {};
  mmff_strbnd = {};
  mmff_arom = {};
  mmff_torsion1_key.clear();
  mmff_torsion2_key.clear();
  for (int type = 1; type <= 2; ++type)
    for (int k = 1; k <= 3; ++k) torsion_fold(type, k).release();
  clear_pibonds();
}

// A repeated call returns at once and keeps the values already stored. The starting value is part
// of the lookup rules: the marker where 0 could be a real parameter, and 0 where callers test for
// a positive number.
void PrmMmff::allocate_dense() {
  if (dense()) return;
  for (Array3<double>* a : {&mmff_bond_k, &mmff_bond_length, &mmff_bci}) {
    a->allocate(1, MMFF_CLASSES, 1, MMFF_CLASSES, 0, 1);
    a->fill(MMFF_MISSING);
  }
  mmff_bonder_length.assign(MMFF_CLASSES, MMFF_CLASSES, 0.0);
  mmff_bonder_k.assign(MMFF_CLASSES, MMFF_CLASSES, 0.0);
  mmff_covrad.assign(MMFF_CLASSES, 0.0);
  mmff_electroneg.assign(MMFF_CLASSES, 0.0);
  for (Array1<double>* a : {&mmff_vdw_n, &mmff_vdw_a, &mmff_vdw_alpha, &mmff_pbci, &mmff_pbci_adjust})
    a->assign(MMFF_WIDE_CLASSES, 0.0);
  mmff_vdw_da.assign(MMFF_WIDE_CLASSES, std::string());
  // The bounds 0 to 4 are the rows that mmff_periodic_row() returns.
  for (Array3<double>* a : {&mmff_defstbn1, &mmff_defstbn2}) {
    a->allocate(0, 4, 0, 4, 0, 4);
    a->fill(0.0);
  }
  mmff_equiv.assign(5, MAXMMFFEQUIV, static_cast<int>(MMFF_MISSING));
  mmff_prop.assign(7, MMFF_CLASSES, 0);
}

double PrmMmff::by_pair_and_type(const Array3<double>& table, int c1, int c2, int type) const {
  return dense() && within(c1, 1, MMFF_CLASSES) && within(c2, 1, MMFF_CLASSES) && within(type, 0, 1)
             ? table(c1, c2, type)
             : MMFF_MISSING;
}
// Missing element pairs give 0, not the marker; kbondmmff() relies on this when it tests the
// reference length and constant for being positive.
double PrmMmff::by_elements(const Array2<double>& table, int e1, int e2) const {
  return dense() && within(e1, 1, MMFF_CLASSES) && within(e2, 1, MMFF_CLASSES) ? table(e1, e2) : 0.0;
}
double PrmMmff::bond_k(int c1, int c2, int type) const { return by_pair_and_type(mmff_bond_k, c1, c2, type); }
double PrmMmff::bond_length(int c1, int c2, int type) const {
  return by_pair_and_type(mmff_bond_length, c1, c2, type);
}
double PrmMmff::bci(int c1, int c2, int type) const { return by_pair_and_type(mmff_bci, c1, c2, type); }
double PrmMmff::bonder_length(int e1, int e2) const { return by_elements(mmff_bonder_length, e1, e2); }
double PrmMmff::bonder_k(int e1, int e2) const { return by_elements(mmff_bonder_k, e1, e2); }
double PrmMmff::covrad(int e) const { return dense() && within(e, 1, MMFF_CLASSES) ? mmff_covrad(e) : 0.0; }
double PrmMmff::electroneg(int e) const { return dense() && within(e, 1, MMFF_CLASSES) ? mmff_electroneg(e) : 0.0; }
double PrmMmff::pbci(int c) const { return dense() && within(c, 1, MMFF_WIDE_CLASSES) ? mmff_pbci(c) : 0.0; }
double PrmMmff::pbci_adjust(int c) const {
  return dense() && within(c, 1, MMFF_WIDE_CLASSES) ? mmff_pbci_adjust(c) : 0.0;
}
double PrmMmff::defstbn(int table, int r1, int r2, int r3) const {
  if (!dense() || !within(r1, 0, 4) || !within(r2, 0, 4) || !within(r3, 0, 4)) return 0.0;
  return table == 1 ? mmff_defstbn1(r1, r2, r3) : mmff_defstbn2(r1, r2, r3);
}
// Only the type is checked; the level must be 1 to 5.
int PrmMmff::equiv(int level, int type) const {
  return dense() && within(type, 1, MAXMMFFEQUIV) ? mmff_equiv(level, type) : static_cast<int>(MMFF_MISSING);
}
int PrmMmff::prop(int property, int c) const { return dense() && within(c, 1, MMFF_CLASSES) ? mmff_prop(property, c) : 0; }
int PrmMmff::arom(int table, int row, int column) const {
  const auto it = mmff_arom.find(arom_index(table, row, column));
  return it == mmff_arom.end() ? 0 : it->second;
}

// Packs type and classes as digits in base 101, which leaves room for classes 0 to 100. Type 1
// with classes 2, 3, 4 gives ((101 + 2) * 101 + 3) * 101 + 4 = 1051010. The key depends on
// direction: 4, 3, 2 is a different entry.
std::uint32_t PrmMmff::angle_index(int type, int c1, int c2, int c3) {
  return ((static_cast<std::uint32_t>(type) * 101u + static_cast<std::uint32_t>(c1)) * 101u +
          static_cast<std::uint32_t>(c2)) *
             101u +
         static_cast<std::uint32_t>(c3);
}
std::uint32_t PrmMmff::strbnd_index(int type, int c1, int c2, int c3) { return angle_index(type, c1, c2, c3); }
// Seven columns per row keep keys distinct only for columns 0 to 6.
std::uint32_t PrmMmff::arom_index(int table, int row, int column) {
  return (static_cast<std::uint32_t>(table) * (MAXMMFFAROM + 1u) + static_cast<std::uint32_t>(row)) * 7u +
         static_cast<std::uint32_t>(column);
}

std::pair<double, double> PrmMmff::angle(int type, int c1, int c2, int c3) const {
  // The ends may have class 0 but the centre may not. The check must come before packing, since an
  // end class of 101 after centre 3 would give the same key as end class 0 after centre 4.
  if (!within(type, 0, 8) || !within(c1, 0, MMFF_CLASSES) || !within(c2, 1, MMFF_CLASSES) ||
      !within(c3, 0, MMFF_CLASSES))
    return {MMFF_MISSING, MMFF_MISSING};
  const auto it = mmff_angle.find(angle_index(type, c1, c2, c3));
  return it == mmff_angle.end() ? std::pair<double, double>{MMFF_MISSING, MMFF_MISSING} : it->second;
}

std::pair<double, double> PrmMmff::strbnd(int type, int c1, int c2, int c3) const {
  if (!within(type, 0, 11) || !within(c1, 1, MMFF_CLASSES) || !within(c2, 1, MMFF_CLASSES) ||
      !within(c3, 1, MMFF_CLASSES))
    return {MMFF_MISSING, MMFF_MISSING};
  const auto it = mmff_strbnd.find(strbnd_index(type, c1, c2, c3));
  return it == mmff_strbnd.end() ? std::pair<double, double>{MMFF_MISSING, MMFF_MISSING} : it->second;
}

// Type must be 1 or 2 and k 1 to 3; neither is checked.
Array2<double>& PrmMmff::torsion_fold(int type, int k) {
  Array2<double>* const f[2][3] = {{&mmff_torsion1_fold1, &mmff_torsion1_fold2, &mmff_torsion1_fold3},
                                   {&mmff_torsion2_fold1, &mmff_torsion2_fold2, &mmff_torsion2_fold3}};
  return *f[type - 1][k - 1];
}

namespace {
// The first atom fills the upper 32 bits, so (1, 2) and (2, 1) have different codes.
std::uint64_t pair_code(int first, int second) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32) | static_cast<std::uint32_t>(second);
}
}  // namespace

void PrmMmff::clear_pibonds() {
  mmff_pibond_count = 0;
  mmff_pibond_first.release();
  mmff_pibond_second.release();
  pibond_pairs_.clear();
}

// Storage grows with room to spare: 16 places at first, 34 when the 17th pair arrives. The valid
// entries are therefore 1 to mmff_pibond_count, not the array size. The caller enforces the upper
// limit.
void PrmMmff::add_pibond(int first, int second) {
  const int n = ++mmff_pibond_count;
  if (!mmff_pibond_first.allocated() || mmff_pibond_first.size() < n) {
    const long m = std::max<long>(16, 2L * n);
    mmff_pibond_first.resize(m);
    mmff_pibond_second.resize(m);
  }
  mmff_pibond_first(n) = first;
  mmff_pibond_second(n) = second;
  pibond_pairs_.insert(pair_code(first, second));
}

bool PrmMmff::pibond_as_given(int first, int second) const {
  return !pibond_pairs_.empty() && pibond_pairs_.count(pair_code(first, second)) != 0;
}

// The row is one less than the period, so carbon gives 1. Helium, atomic number 0 and elements
// past 54 give -1, which callers must handle as no row.
int mmff_periodic_row(int z) {
  if (z == 1) return 0;
  if (z >= 3 && z <= 10) return 1;
  if (z >= 11 && z <= 18) return 2;
  if (z >= 19 && z <= 36) return 3;
  if (z >= 37 && z <= 54) return 4;
  return -1;
}

}  // namespace varnos
