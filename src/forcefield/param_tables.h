// Force-field parameter tables read from the parameter file and the keyword
// file, and the text keys by which the keyed tables are searched.
//
// Two kinds of table:
//  - indexed tables hold one entry per atom type, atom class or biopolymer
//    type number (sized by their index range, which is small);
//  - keyed tables hold a list of entries 1..capacity, each a key and its
//    values in parallel arrays with the same entry number.  A blank key
//    (empty string) marks a free entry.  Value storage grows with the highest
//    entry written, never beyond the list's capacity.
//
// Every keyed list keeps a hashed index from key to the entries that hold it,
// updated on every write, so that a look-up costs O(1) yet returns exactly the
// entry that a scan from entry 1 would find first.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/arrays.h"
#include "frame/line_values.h"
#include "frame/sizes.h"

namespace varnos {

// ---------------------------------------------------------------------------
// Capacities of the parameter tables.

constexpr int MAXBIO = 10000;    // biopolymer type numbers (BIOTYPE accepts 1..9999)
constexpr int MAXNB = 2000;      // BOND
constexpr int MAXNB5 = 500;      // BOND5
constexpr int MAXNB4 = 500;      // BOND4
constexpr int MAXNB3 = 500;      // BOND3
constexpr int MAXNEL = 500;      // ELECTNEG
constexpr int MAXNA = 2000;      // ANGLE
constexpr int MAXNA5 = 500;      // ANGLE5
constexpr int MAXNA4 = 500;      // ANGLE4
constexpr int MAXNA3 = 500;      // ANGLE3
constexpr int MAXNAF = 500;      // ANGLEF
constexpr int MAXNOPB = 500;     // OPBEND
constexpr int MAXNSB = 2000;     // STRBND
constexpr int MAXNU = 2000;      // UREYBRAD
constexpr int MAXNOPD = 500;     // OPDIST
constexpr int MAXNDI = 500;      // IMPROPER
constexpr int MAXNT = 2000;      // TORSION
constexpr int MAXNT5 = 500;      // TORSION5
constexpr int MAXNT4 = 500;      // TORSION4
constexpr int MAXNTI = 500;      // IMPTORS
constexpr int MAXNPT = 500;      // PITORS
constexpr int MAXNBT = 500;      // STRTORS
constexpr int MAXNTT = 100;      // TORTORS grids
constexpr int MAXTGRD = 30;      // distinct angles along one torsion of a grid
constexpr int MAXTGRD2 = 900;    // grid points of one grid
constexpr int MAXNVP = 500;      // VDWPR
constexpr int MAXNHB = 500;      // HBOND
constexpr int MAXND = 1000;      // DIPOLE
constexpr int MAXND5 = 500;      // DIPOLE5
constexpr int MAXND4 = 500;      // DIPOLE4
constexpr int MAXND3 = 500;      // DIPOLE3
constexpr int MAXNMP = 2000;     // MULTIPOLE
constexpr int MAXNPI = 500;      // PIBOND
constexpr int MAXNPI5 = 200;     // PIBOND5
constexpr int MAXNPI4 = 200;     // PIBOND4
constexpr int MAXPOLGRP = 8;     // group types of one POLARIZE record

// ---------------------------------------------------------------------------
// Keys.  Each class (or type) number becomes a numeral of exactly four
// characters: the last four decimal digits of its absolute value, zero-padded
// ("0007", "0123").  The numerals of one record are joined without separators
// into 8, 12, 16 or 20 characters.

struct ParamKey {
  char text[20];
  int length = 0;  // 0: the blank key, which matches no entry
  operator std::string_view() const { return std::string_view(text, static_cast<std::size_t>(length)); }
  std::string str() const { return std::string(text, static_cast<std::size_t>(length)); }
  bool blank() const { return length == 0; }
  // Appends the numeral of one number.
  void add(int number);
};

// Numbers joined in the order given ("as written": OPBEND, OPDIST, IMPROPER,
// IMPTORS, TORTORS, MULTIPOLE and the keyword-file ELECTNEG records).
ParamKey written_key(int c1, int c2);
ParamKey written_key(int c1, int c2, int c3);
ParamKey written_key(int c1, int c2, int c3, int c4);
ParamKey written_key(int c1, int c2, int c3, int c4, int c5);
// Pair rule: the smaller number first.
ParamKey pair_key(int c1, int c2);
// Angle rule: c1 c2 c3, or c3 c2 c1 when |c3| < |c1|.
ParamKey angle_key(int c1, int c2, int c3);
// True when the angle rule reverses c1 c2 c3 (the stretch-bend constants are
// then stored swapped).
bool angle_key_reversed(int c1, int c3);
// Torsion rule: c1 c2 c3 c4 when |c2| < |c3|, c4 c3 c2 c1 when |c3| < |c2|;
// with equal middle classes c4 c3 c2 c1 when |c4| < |c1|, else as written.
ParamKey torsion_key(int c1, int c2, int c3, int c4);
// Last-pair rule: c1 c2 c3 c4, or c1 c2 c4 c3 when |c4| < |c3|.
ParamKey last_pair_key(int c1, int c2, int c3, int c4);

// ---------------------------------------------------------------------------
// The key column of one keyed list, with its index.  Entries run 1..capacity;
// an entry never written, or written with an empty key, is blank.

class KeyList {
 public:
  KeyList(int capacity, int key_width);
  KeyList(const KeyList&) = delete;
  KeyList& operator=(const KeyList&) = delete;

  int capacity() const { return capacity_; }
  int key_width() const { return key_width_; }
  // Highest entry that has storage (entries above it are blank).
  int stored() const { return stored_; }

  // The key of entry i (1..capacity); empty when blank.
  const std::string& operator()(int i) const;
  const std::string& key(int i) const { return (*this)(i); }
  bool blank(int i) const { return (*this)(i).empty(); }

  // Writes the key of entry i (1..capacity), growing the value storage as
  // needed; an empty key blanks the entry.  The key is cut to the key width.
  void set(int i, std::string_view key);
  void clear_entry(int i) { set(i, std::string_view()); }
  // Blanks every entry and releases the value storage.
  void clear();

  // First entry (in entry order) whose key equals key; 0 when none or when key is blank.
  int find(std::string_view key) const;
  // The first blank entry, capacity + 1 when none is blank.
  int first_blank() const;
  // The live entries are those before the first blank one: their number.
  int count() const { return first_blank() - 1; }
  // Look-up among the live entries: the first entry i <= count() with the key, else 0.
  int lookup(std::string_view key) const;
  // Slot for storing a record by key: the first entry that is blank or holds
  // the key (a record with an existing key replaces it); 0 when the list is full.
  int store_slot(std::string_view key) const;
  // store_slot() followed by set(); returns the entry written, 0 when full.
  int store(std::string_view key);
  // Every entry that holds the key, ascending (live or not); empty when none.
  const std::vector<int>& entries(std::string_view key) const;

  // Called with the new storage size whenever value storage must grow; the
  // owning table resizes its value arrays to at least that many entries.
  void on_grow(std::function<void(int)> grow) { grow_ = std::move(grow); }

 private:
  void grow_to(int entry);
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  int capacity_;
  int key_width_;
  int stored_ = 0;
  std::vector<std::string> keys_;  // keys_[i - 1] for entries 1..stored_
  std::unordered_map<std::string, std::vector<int>, Hash, std::equal_to<>> index_;  // key -> ascending entries
  std::set<int> blanks_;  // blank entries among 1..stored_
  std::function<void(int)> grow_;
};

// ---------------------------------------------------------------------------
// Indexed tables.

struct PrmAtomTypes {  // ATOM records, per atom type 1..MAXTYP
  Array1<double> type_mass;
  Array1<int> type_class;
  Array1<int> type_atomic_number;
  Array1<int> type_valence;
  Array1<std::string> type_symbol;       // at most 3 characters
  Array1<std::string> type_description;  // at most 24 characters
  PrmAtomTypes() { reset(); }
  void reset();
};
extern PrmAtomTypes prm_atom_types;

struct PrmBiotypes {  // BIOTYPE records, per biopolymer type number 1..MAXBIO
  Array1<int> biotype_type;
  PrmBiotypes() { reset(); }
  void reset();
};
extern PrmBiotypes prm_biotypes;

struct PrmVdwTypes {  // VDW and VDW14 records, per class (or per type with VDWINDEX TYPE), 1..MAXTYP
  Array1<double> prm_vdw_radius;
  Array1<double> prm_vdw_epsilon;
  Array1<double> prm_vdw14_radius;
  Array1<double> prm_vdw14_epsilon;
  Array1<double> prm_vdw_reduction;
  PrmVdwTypes() { reset(); }
  void reset();
};
extern PrmVdwTypes prm_vdw_types;

// The largest van der Waals radius (or pair size) a VDW, VDW14, VDWPR or HBOND
// record may give, in Angstrom.  Atoms and coarse beads measure a few
// Angstroms; at 1000 the repulsion at ordinary distances already exceeds
// 1e36 kcal/mol, beyond which no minimisation recovers and no listing prints
// the energy.  A negative radius is no size.
constexpr double MAX_VDW_RADIUS = 1000.0;
// The radii a record may give, named in a refusal ("Only Van der Waals Radii
// from 0 through 1000 Angstroms are Allowed").
ValueRange vdw_radii();

// The largest atomic mass an ATOM record may give.  Atoms and coarse beads
// weigh up to some thousands; a mass near the double range turns the centre
// of mass, and the positions taken from it, into infinities.  A negative mass
// is no mass.
constexpr double MAX_ATOM_MASS = 1.0e6;
// The masses an ATOM record may give, in amu.
ValueRange atom_masses();
// The torsion phases a record may give (see max_torsion_phase), in degrees.
ValueRange torsion_phases();

struct PrmCharge {  // CHARGE records, per atom type 1..MAXTYP
  Array1<double> type_charge;
  PrmCharge() { reset(); }
  void reset();
};
extern PrmCharge prm_charge;

struct PrmPolarize {  // POLARIZE records, per atom type 1..MAXTYP
  Array1<double> prm_polarize_alpha;
  Array1<double> prm_polarize_damp;
  Array2<int> prm_polarize_group_types;  // (MAXPOLGRP, type), 0 after the last
  PrmPolarize() { reset(); }
  void reset();
};
extern PrmPolarize prm_polarize;

struct PrmAngang {  // ANGANG records, per class 1..MAXCLASS
  Array2<double> prm_angang_k;  // (3, class): no, one, two hydrogen end atoms
  PrmAngang() { reset(); }
  void reset();
};
extern PrmAngang prm_angang;

// ---------------------------------------------------------------------------
// Keyed tables.  Value arrays are indexed by entry (the last index), e.g.
// prm_angle.prm_angle_ideal(k, entry) for the k-th ideal angle.

struct PrmBond {
  KeyList prm_bond_key{MAXNB, 8};
  Array1<double> prm_bond_k, prm_bond_length;
  KeyList prm_bond5_key{MAXNB5, 8};
  Array1<double> prm_bond5_k, prm_bond5_length;
  KeyList prm_bond4_key{MAXNB4, 8};
  Array1<double> prm_bond4_k, prm_bond4_length;
  KeyList prm_bond3_key{MAXNB3, 8};
  Array1<double> prm_bond3_k, prm_bond3_length;
  KeyList prm_electneg_key{MAXNEL, 12};
  Array1<double> prm_electneg_value;
  PrmBond();
  PrmBond(const PrmBond&) = delete;
  void reset();
};
extern PrmBond prm_bond;

struct PrmAngle {
  KeyList prm_angle_key{MAXNA, 12};
  Array1<double> prm_angle_k;
  Array2<double> prm_angle_ideal;  // (3, entry)
  KeyList prm_angle5_key{MAXNA5, 12};
  Array1<double> prm_angle5_k;
  Array2<double> prm_angle5_ideal;
  KeyList prm_angle4_key{MAXNA4, 12};
  Array1<double> prm_angle4_k;
  Array2<double> prm_angle4_ideal;
  KeyList prm_angle3_key{MAXNA3, 12};
  Array1<double> prm_angle3_k;
  Array2<double> prm_angle3_ideal;
  KeyList prm_anglef_key{MAXNAF, 12};
  Array1<double> prm_anglef_k;
  Array2<double> prm_anglef_values;  // (2, entry): ideal angle, periodicity
  KeyList prm_opbend_key{MAXNOPB, 16};
  Array1<double> prm_opbend_k;
  PrmAngle();
  PrmAngle(const PrmAngle&) = delete;
  void reset();
};
extern PrmAngle prm_angle;

struct PrmStrbnd {
  KeyList prm_strbnd_key{MAXNSB, 12};
  Array2<double> prm_strbnd_k;  // (2, entry): first constant belongs to the bond of the key's first class
  PrmStrbnd();
  PrmStrbnd(const PrmStrbnd&) = delete;
  void reset();
};
extern PrmStrbnd prm_strbnd;

struct PrmUrey {
  KeyList prm_urey_key{MAXNU, 12};
  Array1<double> prm_urey_k, prm_urey_distance;
  PrmUrey();
  PrmUrey(const PrmUrey&) = delete;
  void reset();
};
extern PrmUrey prm_urey;

struct PrmOpdist {
  KeyList prm_opdist_key{MAXNOPD, 16};
  Array1<double> prm_opdist_k;
  PrmOpdist();
  PrmOpdist(const PrmOpdist&) = delete;
  void reset();
};
extern PrmOpdist prm_opdist;

struct PrmImproper {
  KeyList prm_improper_key{MAXNDI, 16};
  Array1<double> prm_improper_k, prm_improper_ideal;
  PrmImproper();
  PrmImproper(const PrmImproper&) = delete;
  void reset();
};
extern PrmImproper prm_improper;

// Fourier terms: foldN(1, entry) amplitude, foldN(2, entry) phase in degrees.
struct PrmTorsion {
  KeyList prm_torsion_key{MAXNT, 16};
  Array2<double> prm_torsion_fold1, prm_torsion_fold2, prm_torsion_fold3, prm_torsion_fold4, prm_torsion_fold5,
      prm_torsion_fold6;
  KeyList prm_torsion5_key{MAXNT5, 16};
  Array2<double> prm_torsion5_fold1, prm_torsion5_fold2, prm_torsion5_fold3, prm_torsion5_fold4,
      prm_torsion5_fold5, prm_torsion5_fold6;
  KeyList prm_torsion4_key{MAXNT4, 16};
  Array2<double> prm_torsion4_fold1, prm_torsion4_fold2, prm_torsion4_fold3, prm_torsion4_fold4,
      prm_torsion4_fold5, prm_torsion4_fold6;
  KeyList prm_imptors_key{MAXNTI, 16};
  Array2<double> prm_imptors_fold1, prm_imptors_fold2, prm_imptors_fold3;
  // The fold tables by number k = 1..6 (1..3 for the improper torsions).
  Array2<double>& torsion_fold(int k);
  Array2<double>& torsion5_fold(int k);
  Array2<double>& torsion4_fold(int k);
  Array2<double>& imptors_fold(int k);
  PrmTorsion();
  PrmTorsion(const PrmTorsion&) = delete;
  void reset();
};
extern PrmTorsion prm_torsion;

struct PrmPitors {
  KeyList prm_pitors_key{MAXNPT, 8};
  Array1<double> prm_pitors_k;
  PrmPitors();
  PrmPitors(const PrmPitors&) = delete;
  void reset();
};
extern PrmPitors prm_pitors;

struct PrmStrtors {
  KeyList prm_strtors_key{MAXNBT, 16};
  Array2<double> prm_strtors_values;  // (3, entry)
  PrmStrtors();
  PrmStrtors(const PrmStrtors&) = delete;
  void reset();
};
extern PrmStrtors prm_strtors;

struct PrmTortor {
  KeyList prm_tortor_key{MAXNTT, 20};
  Array1<int> prm_tortor_nx, prm_tortor_ny;  // distinct angles along each torsion
  Array2<double> prm_tortor_x, prm_tortor_y;  // (MAXTGRD, grid), ascending
  Array2<double> prm_tortor_energy;           // (MAXTGRD2, grid), in the order of the grid lines
  Array2<double> prm_tortor_dx, prm_tortor_dy, prm_tortor_dxy;  // (MAXTGRD2, grid), filled by ktortor()
  PrmTortor();
  PrmTortor(const PrmTortor&) = delete;
  void reset();
};
extern PrmTortor prm_tortor;

struct PrmVdwPairs {
  KeyList prm_vdwpr_key{MAXNVP, 8};
  Array1<double> prm_vdwpr_radius, prm_vdwpr_epsilon;
  KeyList prm_hbond_key{MAXNHB, 8};
  Array1<double> prm_hbond_radius, prm_hbond_epsilon;
  PrmVdwPairs();
  PrmVdwPairs(const PrmVdwPairs&) = delete;
  void reset();
};
extern PrmVdwPairs prm_vdw_pairs;

// Bond dipoles, keyed by atom types.
struct PrmDipole {
  KeyList prm_dipole_key{MAXND, 8};
  Array1<double> prm_dipole_moment, prm_dipole_position;
  KeyList prm_dipole5_key{MAXND5, 8};
  Array1<double> prm_dipole5_moment, prm_dipole5_position;
  KeyList prm_dipole4_key{MAXND4, 8};
  Array1<double> prm_dipole4_moment, prm_dipole4_position;
  KeyList prm_dipole3_key{MAXND3, 8};
  Array1<double> prm_dipole3_moment, prm_dipole3_position;
  PrmDipole();
  PrmDipole(const PrmDipole&) = delete;
  void reset();
};
extern PrmDipole prm_dipole;

// Atomic multipoles, keyed by the site type and the three frame types.
struct PrmMpole {
  KeyList prm_mpole_key{MAXNMP, 16};
  // (13, entry): charge; dipole x, y, z; quadrupole xx, xy, xz, yx, yy, yz, zx, zy, zz
  Array2<double> prm_mpole_values;
  Array1<std::string> prm_mpole_frame_kind;  // "Z-then-X", "None", "Z-Only", "Bisector", "Z-Bisect", "3-Fold"
  PrmMpole();
  PrmMpole(const PrmMpole&) = delete;
  void reset();
};
extern PrmMpole prm_mpole;

struct PrmPi {
  Array1<double> prm_piatom_electrons, prm_piatom_ionization, prm_piatom_repulsion;  // per class 1..MAXCLASS
  KeyList prm_pibond_key{MAXNPI, 8};
  Array1<double> prm_pibond_dforce, prm_pibond_dlength;
  KeyList prm_pibond5_key{MAXNPI5, 8};
  Array1<double> prm_pibond5_dforce, prm_pibond5_dlength;
  KeyList prm_pibond4_key{MAXNPI4, 8};
  Array1<double> prm_pibond4_dforce, prm_pibond4_dlength;
  PrmPi();
  PrmPi(const PrmPi&) = delete;
  void reset();
};
extern PrmPi prm_pi;

// Puts every parameter table above, and the MMFF94 tables, into its initial
// state (part of ffdefaults()).
void reset_parameter_tables();

}  // namespace varnos
