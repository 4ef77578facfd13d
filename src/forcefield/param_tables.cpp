/*
 * Turns class numbers into fixed-width text keys and keeps the parameter tables that are looked up
 * by them. A key list maps each key to its entry numbers, and the value arrays of a table run
 * parallel to the list: when the list needs more storage it calls back into the table, which
 * resizes its arrays to match. Storing a record therefore means getting an entry number from the
 * list first and writing the values at that number afterwards. Tables indexed directly by type or
 * class have no key list and are allocated at full size on reset. One reset function returns the
 * whole set to its empty state for each run.
 */
#include "forcefield/param_tables.h"

#include "forcefield/mmff_tables.h"
#include "forcefield/torsion_folds.h"
#include "frame/line_values.h"
#include "frame/run_control.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace varnos {

ValueRange vdw_radii() { return ValueRange(0.0, false, MAX_VDW_RADIUS, false, "Van der Waals Radii", "Angstroms"); }
ValueRange atom_masses() { return ValueRange(0.0, false, MAX_ATOM_MASS, false, "Masses", "amu"); }
ValueRange torsion_phases() {
  return ValueRange(-max_torsion_phase, false, max_torsion_phase, false, "Torsion Phases", "Degrees");
}

PrmAtomTypes prm_atom_types;
PrmBiotypes prm_biotypes;
PrmVdwTypes prm_vdw_types;
PrmCharge prm_charge;
PrmPolarize prm_polarize;
PrmAngang prm_angang;
PrmBond prm_bond;
PrmAngle prm_angle;
PrmStrbnd prm_strbnd;
PrmUrey prm_urey;
PrmOpdist prm_opdist;
PrmImproper prm_improper;
PrmTorsion prm_torsion;
PrmPitors prm_pitors;
PrmStrtors prm_strtors;
PrmTortor prm_tortor;
PrmVdwPairs prm_vdw_pairs;
PrmDipole prm_dipole;
PrmMpole prm_mpole;
PrmPi prm_pi;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  reset_parameter_tables();
});

}  // namespace

// ---------------------------------------------------------------------------
// Keys.

namespace {

// Absolute value of a class number without overflow for the most negative int.
unsigned magnitude(int n) { return n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n); }

}  // namespace

// Appends a number as exactly four digits, filled from the last digit to the first. The sign is
// dropped and only the last four digits stay: 7 gives "0007", -12 gives "0012" and 12345 gives
// "2345". The length is not checked here, so the caller must leave room for four more characters.
void ParamKey::add(int number) {
  unsigned v = magnitude(number) % 10000u;
  char* p = text + length;
  p[3] = static_cast<char>('0' + v % 10);
  v /= 10;
  p[2] = static_cast<char>('0' + v % 10);
  v /= 10;
  p[1] = static_cast<char>('0' + v % 10);
  v /= 10;
  p[0] = static_cast<char>('0' + v % 10);
  length += 4;
}

// The written_key() overloads keep the classes in the order given; the functions further down
// choose a canonical order before calling them.
ParamKey written_key(int c1, int c2) {
  ParamKey k;
  k.add(c1);
  k.add(c2);
  return k;
}

ParamKey written_key(int c1, int c2, int c3) {
  ParamKey k;
  k.add(c1);
  k.add(c2);
  k.add(c3);
  return k;
}

ParamKey written_key(int c1, int c2, int c3, int c4) {
  ParamKey k;
  k.add(c1);
  k.add(c2);
  k.add(c3);
  k.add(c4);
  return k;
}

ParamKey written_key(int c1, int c2, int c3, int c4, int c5) {
  ParamKey k = written_key(c1, c2, c3, c4);
  k.add(c5);
  return k;
}

// Puts the smaller class first so that both directions of a bond share one key: (12, 5) and (5,
// 12) both give "00050012". The comparison uses the full magnitudes, before they are cut to four
// digits.
ParamKey pair_key(int c1, int c2) {
  return magnitude(c1) <= magnitude(c2) ? written_key(c1, c2) : written_key(c2, c1);
}

// Equal end classes count as not reversed; the key would read the same either way.
bool angle_key_reversed(int c1, int c3) { return magnitude(c3) < magnitude(c1); }

ParamKey angle_key(int c1, int c2, int c3) {
  return angle_key_reversed(c1, c3) ? written_key(c3, c2, c1) : written_key(c1, c2, c3);
}

// The central pair decides the direction and the end classes only break a tie. (5, 3, 2, 1) is
// reversed because 2 < 3 and gives 1-2-3-5; (7, 4, 4, 2) has equal centres and is reversed because
// 2 < 7, giving 2-4-4-7.
ParamKey torsion_key(int c1, int c2, int c3, int c4) {
  const unsigned a = magnitude(c1), b = magnitude(c2), c = magnitude(c3), d = magnitude(c4);
  bool reverse;
  if (b < c)
    reverse = false;
  else if (c < b)
    reverse = true;
  else
    reverse = d < a;
  return reverse ? written_key(c4, c3, c2, c1) : written_key(c1, c2, c3, c4);
}

// Only the last two classes are interchangeable here; the first two keep their places.
ParamKey last_pair_key(int c1, int c2, int c3, int c4) {
  return magnitude(c4) < magnitude(c3) ? written_key(c1, c2, c4, c3) : written_key(c1, c2, c3, c4);
}

// ---------------------------------------------------------------------------
// KeyList.

namespace {
// Needs static lifetime because operator() returns a reference to it for entries that hold
// nothing.
const std::string blank_key;
}

KeyList::KeyList(int capacity, int key_width) : capacity_(capacity), key_width_(key_width) {}

const std::string& KeyList::operator()(int i) const {
  VARNOS_INDEX_CHECK(i, 1, capacity_, 1);
  if (i < 1 || i > stored_) return blank_key;
  return keys_[static_cast<std::size_t>(i - 1)];
}

// Makes entries up to the given number exist, all of them blank at first. Storage at least
// doubles, starts at 16 and stops at the capacity: entry 1 gives 16 places, entry 17 gives 32. The
// number must not exceed the capacity, which set() checks before calling.
void KeyList::grow_to(int entry) {
  if (entry <= stored_) return;
  int storage = static_cast<int>(keys_.size());
  if (entry > storage) {
    storage = std::min(capacity_, std::max({entry, 2 * storage, 16}));
    keys_.resize(static_cast<std::size_t>(storage));
    // The callback receives the storage size, not the number of entries in use, so the value
    // arrays are resized only when the key storage is.
    if (grow_) grow_(storage);
  }
  // The requested entry is listed as blank too; set() takes it off again once it writes a key
  // there.
  for (int i = stored_ + 1; i <= entry; ++i) blanks_.insert(i);
  stored_ = entry;
}

// Writes a key at a given entry and keeps the index and the set of blanks in step with it. The key
// is cut to the key width and loses its trailing spaces, whereas find() uses its argument as
// given. A key that becomes empty turns the entry into a blank.
void KeyList::set(int i, std::string_view key) {
  VARNOS_INDEX_CHECK(i, 1, capacity_, 1);
  if (i < 1 || i > capacity_) return;
  if (key.size() > static_cast<std::size_t>(key_width_)) key = key.substr(0, static_cast<std::size_t>(key_width_));
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  grow_to(i);
  std::string& slot = keys_[static_cast<std::size_t>(i - 1)];
  if (slot == key) return;
  if (!slot.empty()) {
    auto it = index_.find(slot);
    auto& entries = it->second;
    // The entry numbers under a key are kept ascending, so the binary search lands exactly on this
    // entry.
    entries.erase(std::lower_bound(entries.begin(), entries.end(), i));
    // An empty list must not stay in the index, because find() takes the front element of whatever
    // list it meets.
    if (entries.empty()) index_.erase(it);
  } else {
    blanks_.erase(i);
  }
  slot.assign(key);
  if (!slot.empty()) {
    auto& entries = index_[slot];
    entries.insert(std::lower_bound(entries.begin(), entries.end(), i), i);
  } else {
    blanks_.insert(i);
  }
}

// Swapping with an empty vector gives the key storage back, which clear() on the vector would not
// do. The callback with 0 then makes the table release its value arrays.
void KeyList::clear() {
  std::vector<std::string>().swap(keys_);
  index_.clear();
  blanks_.clear();
  stored_ = 0;
  if (grow_) grow_(0);
}

// Gives the lowest entry that holds the key, wherever it stands, or 0 when there is none. An empty
// key never matches.
int KeyList::find(std::string_view key) const {
  if (key.empty()) return 0;
  auto it = index_.find(key);
  return it == index_.end() ? 0 : it->second.front();
}

int KeyList::first_blank() const {
  if (!blanks_.empty()) return *blanks_.begin();
  return stored_ + 1;  // capacity + 1 when every entry holds a key
}

// Treats the first blank as the end of the list. With keys at entries 1, 2 and 4, a key held only
// by entry 4 is found by find() but gives 0 here.
int KeyList::lookup(std::string_view key) const {
  const int i = find(key);
  return i != 0 && i < first_blank() ? i : 0;
}

// A key that stands before the first blank keeps its entry, so a later record replaces the earlier
// one. Otherwise the first blank is taken, even if the key also stands further on: with entry 3
// blank and the key at 4, the result is 3. A full list gives 0 for a new key.
int KeyList::store_slot(std::string_view key) const {
  int slot = first_blank();
  const int i = find(key);
  if (i != 0 && i < slot) slot = i;
  return slot <= capacity_ ? slot : 0;
}

// When this returns a nonzero entry, the value arrays already have room for it, because set()
// grows them first. A return of 0 means nothing was stored.
int KeyList::store(std::string_view key) {
  const int slot = store_slot(key);
  if (slot != 0) set(slot, key);
  return slot;
}

// Gives all entries of a key in ascending order, including those behind a blank. The reference
// points into the index, so it should be used before the list is changed.
const std::vector<int>& KeyList::entries(std::string_view key) const {
  static const std::vector<int> none;
  if (key.empty()) return none;
  auto it = index_.find(key);
  return it == index_.end() ? none : it->second;
}

// ---------------------------------------------------------------------------
// Storage helpers: value arrays follow the storage of their key list.

namespace {

// A size of 0 releases the array instead of resizing it, which is how clearing a key list frees
// its values.
void fit(int n, Array1<double>& a) { n > 0 ? a.resize(n) : a.release(); }
void fit(int n, Array1<int>& a) { n > 0 ? a.resize(n) : a.release(); }
void fit(int n, Array1<std::string>& a) { n > 0 ? a.resize(n) : a.release(); }
void fit(int n, Array2<double>& a, int rows) { n > 0 ? a.resize(rows, n) : a.release(); }

template <class... Arrays>
void fit_all(int n, Arrays&... arrays) {
  (fit(n, arrays), ...);
}

}  // namespace

// ---------------------------------------------------------------------------
// Indexed tables.

void PrmAtomTypes::reset() {
  // These arrays are indexed by atom type, so they get their full size at once and a type without
  // a record reads as 0 or an empty string.
  type_mass.assign(MAXTYP, 0.0);
  type_class.assign(MAXTYP, 0);
  type_atomic_number.assign(MAXTYP, 0);
  type_valence.assign(MAXTYP, 0);
  type_symbol.assign(MAXTYP, std::string());
  type_description.assign(MAXTYP, std::string());
}

void PrmBiotypes::reset() { biotype_type.assign(MAXBIO, 0); }

void PrmVdwTypes::reset() {
  prm_vdw_radius.assign(MAXTYP, 0.0);
  prm_vdw_epsilon.assign(MAXTYP, 0.0);
  prm_vdw14_radius.assign(MAXTYP, 0.0);
  prm_vdw14_epsilon.assign(MAXTYP, 0.0);
  prm_vdw_reduction.assign(MAXTYP, 0.0);
}

void PrmCharge::reset() { type_charge.assign(MAXTYP, 0.0); }

void PrmPolarize::reset() {
  prm_polarize_alpha.assign(MAXTYP, 0.0);
  prm_polarize_damp.assign(MAXTYP, 0.0);
  prm_polarize_group_types.assign(MAXPOLGRP, MAXTYP, 0);
}

void PrmAngang::reset() { prm_angang_k.assign(3, MAXCLASS, 0.0); }

// ---------------------------------------------------------------------------
// Keyed tables.

PrmBond::PrmBond() {
  // Each callback captures this and so resizes the arrays of the object being constructed; it must
  // not outlive that object.
  prm_bond_key.on_grow([this](int n) { fit_all(n, prm_bond_k, prm_bond_length); });
  prm_bond5_key.on_grow([this](int n) { fit_all(n, prm_bond5_k, prm_bond5_length); });
  prm_bond4_key.on_grow([this](int n) { fit_all(n, prm_bond4_k, prm_bond4_length); });
  prm_bond3_key.on_grow([this](int n) { fit_all(n, prm_bond3_k, prm_bond3_length); });
  prm_electneg_key.on_grow([this](int n) { fit_all(n, prm_electneg_value); });
}

// Clearing the keys is enough, since each list calls back with 0 and its value arrays are
// released.
void PrmBond::reset() {
  prm_bond_key.clear();
  prm_bond5_key.clear();
  prm_bond4_key.clear();
  prm_bond3_key.clear();
  prm_electneg_key.clear();
}

// The ideal angles have three rows per entry and the anglef values two, while the force constants
// have one value each.
PrmAngle::PrmAngle() {
  prm_angle_key.on_grow([this](int n) {
    fit(n, prm_angle_k);
    fit(n, prm_angle_ideal, 3);
  });
  prm_angle5_key.on_grow([this](int n) {
    fit(n, prm_angle5_k);
    fit(n, prm_angle5_ideal, 3);
  });
  prm_angle4_key.on_grow([this](int n) {
    fit(n, prm_angle4_k);
    fit(n, prm_angle4_ideal, 3);
  });
  prm_angle3_key.on_grow([this](int n) {
    fit(n, prm_angle3_k);
    fit(n, prm_angle3_ideal, 3);
  });
  prm_anglef_key.on_grow([this](int n) {
    fit(n, prm_anglef_k);
    fit(n, prm_anglef_values, 2);
  });
  prm_opbend_key.on_grow([this](int n) { fit(n, prm_opbend_k); });
}

void PrmAngle::reset() {
  prm_angle_key.clear();
  prm_angle5_key.clear();
  prm_angle4_key.clear();
  prm_angle3_key.clear();
  prm_anglef_key.clear();
  prm_opbend_key.clear();
}

PrmStrbnd::PrmStrbnd() {
  prm_strbnd_key.on_grow([this](int n) { fit(n, prm_strbnd_k, 2); });
}

void PrmStrbnd::reset() { prm_strbnd_key.clear(); }

PrmUrey::PrmUrey() {
  prm_urey_key.on_grow([this](int n) { fit_all(n, prm_urey_k, prm_urey_distance); });
}

void PrmUrey::reset() { prm_urey_key.clear(); }

PrmOpdist::PrmOpdist() {
  prm_opdist_key.on_grow([this](int n) { fit(n, prm_opdist_k); });
}

void PrmOpdist::reset() { prm_opdist_key.clear(); }

PrmImproper::PrmImproper() {
  prm_improper_key.on_grow([this](int n) { fit_all(n, prm_improper_k, prm_improper_ideal); });
}

void PrmImproper::reset() { prm_improper_key.clear(); }

PrmTorsion::PrmTorsion() {
  prm_torsion_key.on_grow([this](int n) {
    // Folds 1 to 3 of a general torsion entry start at the marker 1000.
    const long old = prm_torsion_fold1.allocated() ? prm_torsion_fold1.size2() : 0;
    // The old size has to be read before this line, as the resize changes it. The first table
    // growth makes all six folds equally long.
    for (int k = 1; k <= 6; ++k) fit(n, torsion_fold(k), 2);
    // Marks only the added columns: growing from 16 to 32 writes 17 to 32 and leaves stored values
    // alone. When the list is cleared n is 0, so the loop does not touch the released arrays.
    // Folds 4 to 6 get no marker.
    for (int k = 1; k <= 3; ++k)
      for (long i = old + 1; i <= n; ++i) torsion_fold(k)(1, i) = torsion_fold(k)(2, i) = 1000.0;
  });
  prm_torsion5_key.on_grow([this](int n) {
    for (int k = 1; k <= 6; ++k) fit(n, torsion5_fold(k), 2);
  });
  prm_torsion4_key.on_grow([this](int n) {
    for (int k = 1; k <= 6; ++k) fit(n, torsion4_fold(k), 2);
  });
  prm_imptors_key.on_grow([this](int n) {
    for (int k = 1; k <= 3; ++k) fit(n, imptors_fold(k), 2);
  });
}

// Returns the member array itself, so the callbacks can resize it through the reference. The fold
// k must be 1 to 6; it is not checked.
Array2<double>& PrmTorsion::torsion_fold(int k) {
  Array2<double>* const f[6] = {&prm_torsion_fold1, &prm_torsion_fold2, &prm_torsion_fold3,
                                &prm_torsion_fold4, &prm_torsion_fold5, &prm_torsion_fold6};
  return *f[k - 1];
}

Array2<double>& PrmTorsion::torsion5_fold(int k) {
  Array2<double>* const f[6] = {&prm_torsion5_fold1, &prm_torsion5_fold2, &prm_torsion5_fold3,
                                &prm_torsion5_fold4, &prm_torsion5_fold5, &prm_torsion5_fold6};
  return *f[k - 1];
}

Array2<double>& PrmTorsion::torsion4_fold(int k) {
  Array2<double>* const f[6] = {&prm_torsion4_fold1, &prm_torsion4_fold2, &prm_torsion4_fold3,
                                &prm_torsion4_fold4, &prm_torsion4_fold5, &prm_torsion4_fold6};
  return *f[k - 1];
}

// Improper torsions have three folds only, so k must be 1 to 3.
Array2<double>& PrmTorsion::imptors_fold(int k) {
  Array2<double>* const f[3] = {&prm_imptors_fold1, &prm_imptors_fold2, &prm_imptors_fold3};
  return *f[k - 1];
}

void PrmTorsion::reset() {
  prm_torsion_key.clear();
  prm_torsion5_key.clear();
  prm_torsion4_key.clear();
  prm_imptors_key.clear();
}

PrmPitors::PrmPitors() {
  prm_pitors_key.on_grow([this](int n) { fit(n, prm_pitors_k); });
}

void PrmPitors::reset() { prm_pitors_key.clear(); }

PrmStrtors::PrmStrtors() {
  prm_strtors_key.on_grow([this](int n) { fit(n, prm_strtors_values, 3); });
}

void PrmStrtors::reset() { prm_strtors_key.clear(); }

PrmTortor::PrmTortor() {
  // Each entry owns one column in every grid array, sized for the largest grid allowed;
  // prm_tortor_nx and prm_tortor_ny hold one number per entry.
  prm_tortor_key.on_grow([this](int n) {
    fit_all(n, prm_tortor_nx, prm_tortor_ny);
    fit(n, prm_tortor_x, MAXTGRD);
    fit(n, prm_tortor_y, MAXTGRD);
    fit(n, prm_tortor_energy, MAXTGRD2);
    fit(n, prm_tortor_dx, MAXTGRD2);
    fit(n, prm_tortor_dy, MAXTGRD2);
    fit(n, prm_tortor_dxy, MAXTGRD2);
  });
}

void PrmTortor::reset() { prm_tortor_key.clear(); }

PrmVdwPairs::PrmVdwPairs() {
  prm_vdwpr_key.on_grow([this](int n) { fit_all(n, prm_vdwpr_radius, prm_vdwpr_epsilon); });
  prm_hbond_key.on_grow([this](int n) { fit_all(n, prm_hbond_radius, prm_hbond_epsilon); });
}

void PrmVdwPairs::reset() {
  prm_vdwpr_key.clear();
  prm_hbond_key.clear();
}

PrmDipole::PrmDipole() {
  prm_dipole_key.on_grow([this](int n) { fit_all(n, prm_dipole_moment, prm_dipole_position); });
  prm_dipole5_key.on_grow([this](int n) { fit_all(n, prm_dipole5_moment, prm_dipole5_position); });
  prm_dipole4_key.on_grow([this](int n) { fit_all(n, prm_dipole4_moment, prm_dipole4_position); });
  prm_dipole3_key.on_grow([this](int n) { fit_all(n, prm_dipole3_moment, prm_dipole3_position); });
}

void PrmDipole::reset() {
  prm_dipole_key.clear();
  prm_dipole5_key.clear();
  prm_dipole4_key.clear();
  prm_dipole3_key.clear();
}

PrmMpole::PrmMpole() {
  prm_mpole_key.on_grow([this](int n) {
    fit(n, prm_mpole_values, 13);
    fit(n, prm_mpole_frame_kind);
  });
}

void PrmMpole::reset() { prm_mpole_key.clear(); }

PrmPi::PrmPi() {
  prm_pibond_key.on_grow([this](int n) { fit_all(n, prm_pibond_dforce, prm_pibond_dlength); });
  prm_pibond5_key.on_grow([this](int n) { fit_all(n, prm_pibond5_dforce, prm_pibond5_dlength); });
  prm_pibond4_key.on_grow([this](int n) { fit_all(n, prm_pibond4_dforce, prm_pibond4_dlength); });
  // The piatom arrays are indexed by class and belong to no key list, so no callback would ever
  // size them; the reset allocates them at construction.
  reset();
}

void PrmPi::reset() {
  prm_piatom_electrons.assign(MAXCLASS, 0.0);
  prm_piatom_ionization.assign(MAXCLASS, 0.0);
  prm_piatom_repulsion.assign(MAXCLASS, 0.0);
  prm_pibond_key.clear();
  prm_pibond5_key.clear();
  prm_pibond4_key.clear();
}

// A table added to the program must be reset here too, or it would carry its records from one run
// into the next.
void reset_parameter_tables() {
  prm_atom_types.reset();
  prm_biotypes.reset();
  prm_vdw_types.reset();
  prm_charge.reset();
  prm_polarize.reset();
  prm_angang.reset();
  prm_bond.reset();
  prm_angle.reset();
  prm_strbnd.reset();
  prm_urey.reset();
  prm_opdist.reset();
  prm_improper.reset();
  prm_torsion.reset();
  prm_pitors.reset();
  prm_strtors.reset();
  prm_tortor.reset();
  prm_vdw_pairs.reset();
  prm_dipole.reset();
  prm_mpole.reset();
  prm_pi.reset();
  prm_mmff.reset();
}

}  // namespace varnos
