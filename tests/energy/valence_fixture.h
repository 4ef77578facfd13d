// Test support: a small synthetic molecule carrying every valence term, built
// straight into the topology and parameter tables (no set-up run), and the
// table of valence term routines.
//
// Eleven atoms: the chain 1-2-3-4-5 with 8 on 2 (a trivalent centre), 6 and 7
// on 3 (four neighbours, a chiral centre for the torsion-torsion term), 9 on 4
// and 10, 11 on 5 (4 and 5 trivalent, carrying a pi-orbital torsion).
#pragma once

#include <cmath>
#include <numbers>

#include "energy/energy.h"
#include "energy/terms.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/run_control.h"
#include "support/shared_tables.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/periodic_box.h"
#include "system/smoothing.h"
#include "system/topology.h"

namespace varnos::testing::valence_fixture {

// One row of the term table. The two member pointers let a single loop run any term and then read
// that term's own results, as energy_components.*component and energy_gradient.*gradient, without
// a switch over names.
struct ValenceTermCase {
  const char* name;
  void (*energy_only)();
  void (*energy_gradient)();
  double EnergyComponents::*component;
  Array2<double> EnergyGradient::*gradient;
};

// Every routine here has the same signature, so a row that pairs a routine with another term's
// slot still compiles. Check the four entries of a row against each other when adding or moving
// one.
inline const ValenceTermCase kValenceTerms[] = {
    {"bond", ebond, ebond1, &EnergyComponents::energy_bond, &EnergyGradient::gradient_bond},
    {"angle", eangle, eangle1, &EnergyComponents::energy_angle, &EnergyGradient::gradient_angle},
    {"strbnd", estrbnd, estrbnd1, &EnergyComponents::energy_strbnd, &EnergyGradient::gradient_strbnd},
    {"urey", eurey, eurey1, &EnergyComponents::energy_urey, &EnergyGradient::gradient_urey},
    {"angang", eangang, eangang1, &EnergyComponents::energy_angang, &EnergyGradient::gradient_angang},
    {"opbend", eopbend, eopbend1, &EnergyComponents::energy_opbend, &EnergyGradient::gradient_opbend},
    {"opdist", eopdist, eopdist1, &EnergyComponents::energy_opdist, &EnergyGradient::gradient_opdist},
    {"improp", eimprop, eimprop1, &EnergyComponents::energy_improp, &EnergyGradient::gradient_improp},
    {"imptor", eimptor, eimptor1, &EnergyComponents::energy_imptor, &EnergyGradient::gradient_imptor},
    {"tors", etors, etors1, &EnergyComponents::energy_tors, &EnergyGradient::gradient_tors},
    {"pitors", epitors, epitors1, &EnergyComponents::energy_pitors, &EnergyGradient::gradient_pitors},
    {"strtor", estrtor, estrtor1, &EnergyComponents::energy_strtor, &EnergyGradient::gradient_strtor},
    {"tortor", etortor, etortor1, &EnergyComponents::energy_tortor, &EnergyGradient::gradient_tortor},
};

// Each value but none makes build_valence_fixture set use_smoothing together with one method flag
// and a deform that suits the method.
enum class TorsionSmoothing { none, gda, dem, tophat };

// The options are applied by separate branches, so they combine freely; the defaults give harmonic
// polynomial terms, no groups, all atoms active and undamped torsions.
struct ValenceOptions {
  bool anharmonic = false;  // cubic to sextic coefficients of every polynomial term
  bool groups = false;      // atom groups with weights other than 1
  // Used directly as an index into the active flags, so it must lie in 1..11 when not 0.
  int inactive_atom = 0;    // an atom made inactive (0: all active)
  TorsionSmoothing smoothing = TorsionSmoothing::none;
  bool allinger = false;    // out-of-plane bend against the plane of a, c, d
};

// Energy of one smooth function on the torsion-torsion grid, and its
// derivatives per degree, so that the grid carries exact derivative data.
struct GridFunction {
  // rad(1.0) also serves as the chain-rule factor below: each derivative per degree carries it
  // once for every differentiation.
  static double rad(double deg) { return deg * std::numbers::pi / 180.0; }
  // Every term has a period of 360 degrees in x and y, so the grid edges at -180 and 180 agree.
  // The sine terms make f(-x, -y) differ from f(x, y), so a wrong chirality sign shows up in the
  // energy. At (0, 0) the value is 1.2 + 0.5 = 1.7.
  static double f(double x, double y) {
    return 1.2 * std::cos(rad(x)) + 0.8 * std::sin(rad(2.0 * y)) + 0.5 * std::cos(rad(x - y)) +
           0.3 * std::sin(rad(x)) * std::cos(rad(y));
  }
  static double fx(double x, double y) {
    return rad(1.0) * (-1.2 * std::sin(rad(x)) - 0.5 * std::sin(rad(x - y)) + 0.3 * std::cos(rad(x)) * std::cos(rad(y)));
  }
  // The 1.6 is 0.8 times the 2 from sin(2y), and the cos(x - y) term changes sign because y enters
  // negatively. At (0, 0) this is 1.6 rad(1), about 0.0279 per degree.
  static double fy(double x, double y) {
    return rad(1.0) * (1.6 * std::cos(rad(2.0 * y)) + 0.5 * std::sin(rad(x - y)) - 0.3 * std::sin(rad(x)) * std::sin(rad(y)));
  }
  // Only the terms mixing x and y survive; cos(x) and sin(2y) each drop out of the cross
  // derivative. Any change to f must be carried through fx, fy and here, or the grid's derivatives
  // no longer match its energies.
  static double fxy(double x, double y) {
    return rad(1.0) * rad(1.0) * (0.5 * std::cos(rad(x - y)) - 0.3 * std::cos(rad(x)) * std::sin(rad(y)));
  }
};

// Grid 1: 13 by 13 points from -180 to 180 degrees, carrying GridFunction.
inline void load_tortor_grid() {
  PrmTortor& g = prm_tortor;
  // 360 / 30 intervals plus one, since both -180 and 180 are stored.
  const int n = 13;
  g.prm_tortor_nx.assign(1, n);
  g.prm_tortor_ny.assign(1, n);
  // The columns are longer than this grid needs: 30 axis values and 900 points are allotted, of
  // which the first 13 and the first 169 are filled and the rest stay 0.
  g.prm_tortor_x.assign(30, 1, 0.0);
  g.prm_tortor_y.assign(30, 1, 0.0);
  g.prm_tortor_energy.assign(900, 1, 0.0);
  g.prm_tortor_dx.assign(900, 1, 0.0);
  g.prm_tortor_dy.assign(900, 1, 0.0);
  g.prm_tortor_dxy.assign(900, 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    g.prm_tortor_x(i, 1) = -180.0 + 30.0 * (i - 1);
    g.prm_tortor_y(i, 1) = -180.0 + 30.0 * (i - 1);
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const double x = g.prm_tortor_x(i, 1), y = g.prm_tortor_y(j, 1);
      // x runs fastest. For i = j = 7, where both angles are 0, p = 7 + 13 * 6 = 85; the last
      // point, i = j = 13, is p = 169. The energy and the three derivative arrays share this
      // index.
      const int p = i + n * (j - 1);
      g.prm_tortor_energy(p, 1) = GridFunction::f(x, y);
      g.prm_tortor_dx(p, 1) = GridFunction::fx(x, y);
      g.prm_tortor_dy(p, 1) = GridFunction::fy(x, y);
      g.prm_tortor_dxy(p, 1) = GridFunction::fxy(x, y);
    }
  }
}

// Atoms with coordinates (Angstrom), all active, no groups, no cell.
inline void set_atoms(int n, const double (*xyz)[3]) {
  // Per-atom tables are replaced, not patched, so nothing of an earlier geometry remains. Bond,
  // angle and term lists are left alone, so a test can move its atoms and keep its terms, but the
  // connectivity is cleared and has to be rebuilt if needed.
  atom_table = AtomTable{};
  atom_table.atom_count = n;
  atom_table.resize(n);
  for (int i = 1; i <= n; ++i) {
    // Rows of xyz count from 0, atoms from 1.
    atom_table.x(i) = xyz[i - 1][0];
    atom_table.y(i) = xyz[i - 1][1];
    atom_table.z(i) = xyz[i - 1][2];
    // Every atom starts with a type of its own; a test that needs two equivalent neighbours sets
    // their types equal afterwards.
    atom_table.atom_type(i) = i;
  }
  active_atoms = ActiveAtoms{};
  active_atoms.atom_active.allocate(0, n);
  active_atoms.atom_active.fill(true);
  // The flags have an element 0, which fill has just set to true as well; it belongs to no atom
  // and must read as inactive.
  active_atoms.atom_active(0) = false;
  active_atoms.active_count = n;
  atom_groups = AtomGroups{};
  periodic_box = PeriodicBox{};
  atom_properties = AtomProperties{};
  atom_properties.resize(n);
  // Carbon everywhere by default; callers override single atoms after this call, since a later
  // set_atoms would undo it.
  for (int i = 1; i <= n; ++i) atom_properties.atomic_number(i) = 6;
  connectivity = Connectivity{};
  connectivity.resize(n);
  energy_components = EnergyComponents{};
  energy_gradient = EnergyGradient{};
  energy_gradient.resize(n);
}

// A clean slate: no atoms, no terms, default settings.
inline void reset_valence_term_state() { reset_shared_tables(); }

// Appends one bond, whose number is its place in the order of calls; stretch-bend and
// stretch-torsion entries refer to that number. The connectivity is not updated here, that is left
// to connect_from_bonds.
inline void add_bond(int a, int b, double k, double r0) {
  BondList& bl = bond_list;
  const int i = ++bl.bond_count;
  // Each call grows the list by one column and relies on the earlier columns being kept.
  bl.bond_atoms.resize(2, i);
  bl.bond_atoms(1, i) = a;
  bl.bond_atoms(2, i) = b;
  bond_params.bond_k.resize(i);
  bond_params.bond_length.resize(i);
  bond_params.bond_k(i) = k;
  bond_params.bond_length(i) = r0;
}

// b is the central atom, a and c the ends. d is the remaining neighbour of a trivalent centre, or
// 0 if there is none; out-of-plane bends that refer to this angle take their fourth atom from it.
// For FOURIER, ideal acts as the phase and fold as the multiplicity.
inline void add_angle(int a, int b, int c, int d, const char* kind, double k, double ideal, double fold = 0.0) {
  AngleList& al = angle_list;
  const int i = ++al.angle_count;
  al.angle_atoms.resize(4, i);
  al.angle_atoms(1, i) = a;
  al.angle_atoms(2, i) = b;
  al.angle_atoms(3, i) = c;
  al.angle_atoms(4, i) = d;
  AngleParams& p = angle_params;
  p.angle_kind.resize(i);
  p.angle_k.resize(i);
  p.angle_ideal.resize(i);
  p.angle_fold.resize(i);
  p.angle_kind(i) = kind;
  p.angle_k(i) = k;
  p.angle_ideal(i) = ideal;
  p.angle_fold(i) = fold;
}

// One fold (amplitude, phase in degrees, cosine and sine of the phase).
inline void set_fold(Array2<double>& fold, int i, double amplitude, double phase) {
  // Column i must already exist in the array, so callers size it first.
  fold(1, i) = amplitude;
  fold(2, i) = phase;
  fold(3, i) = std::cos(phase * std::numbers::pi / 180.0);
  fold(4, i) = std::sin(phase * std::numbers::pi / 180.0);
}

// Six folds of a torsion; amplitudes v[0..5] with phases 0 or 180 alternating
// and 90 for fold 4.
inline void add_torsion(int a, int b, int c, int d, const double (&v)[6]) {
  TorsionList& tl = torsion_list;
  const int i = ++tl.torsion_count;
  tl.torsion_atoms.resize(4, i);
  tl.torsion_atoms(1, i) = a;
  tl.torsion_atoms(2, i) = b;
  tl.torsion_atoms(3, i) = c;
  tl.torsion_atoms(4, i) = d;
  // A phase of 0 or 180 leaves only the cosine part of a fold; the 90 degrees of fold 4 has cosine
  // 0 and sine 1, so the sine part is exercised too.
  static constexpr double phase[6] = {0.0, 180.0, 0.0, 90.0, 0.0, 180.0};
  // All six arrays grow even where the amplitude is 0, which keeps column i equal to the torsion
  // number in each of them.
  for (int n = 1; n <= 6; ++n) {
    Array2<double>& f = torsion_params.fold(n);
    f.resize(4, i);
    set_fold(f, i, v[n - 1], phase[n - 1]);
  }
}

// The five atoms form a chain holding two overlapping torsions, a-b-c-d and b-c-d-e, whose angles
// are the two grid coordinates.
inline void add_bitorsion(int a, int b, int c, int d, int e) {
  BitorsionList& bl = bitorsion_list;
  const int i = ++bl.bitorsion_count;
  bl.bitorsion_atoms.resize(5, i);
  const int at[5] = {a, b, c, d, e};
  for (int m = 0; m < 5; ++m) bl.bitorsion_atoms(m + 1, i) = at[m];
}

// Builds the 1-2 lists (ascending) from the bond list.
inline void connect_from_bonds() {
  Connectivity& c = connectivity;
  for (int i = 1; i <= bond_list.bond_count; ++i) {
    const int a = bond_list.bond_atoms(1, i), b = bond_list.bond_atoms(2, i);
    // The pre-increment yields the next free slot, so counts must start at zero: run this once
    // after set_atoms, as a second run would enter every neighbour twice.
    c.list_12(++c.count_12(a), a) = b;
    c.list_12(++c.count_12(b), b) = a;
  }
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    // Exchange sort of each short list; it makes the order independent of the order in which bonds
    // were added. Atoms with fewer than two neighbours skip the loop.
    for (int s = 1; s < c.count_12(i); ++s)
      for (int t = s + 1; t <= c.count_12(i); ++t)
        if (c.list_12(t, i) < c.list_12(s, i)) std::swap(c.list_12(t, i), c.list_12(s, i));
  }
}

// The eleven-atom molecule with every valence term.
inline void build_valence_fixture(const ValenceOptions& opt = {}) {
  // Must come first: the add_ helpers append to whatever counts they find, and the numbers used
  // further down assume that every list starts empty.
  reset_valence_term_state();
  static const double base[11][3] = {
      {0.00, 0.00, 0.00},  {1.50, 0.10, 0.00},  {2.20, 1.40, 0.20}, {3.70, 1.50, 0.50},
      {4.50, 2.80, 0.40},  {1.90, 2.00, 1.30},  {1.80, 2.10, -0.80}, {2.10, -0.90, 0.50},
      {4.30, 0.40, 0.90},  {5.90, 2.60, 0.90},  {4.20, 4.00, -0.20}};
  double xyz[11][3];
  // A fixed shift of at most 0.07 per coordinate removes accidental planes and symmetries, yet is
  // the same in each run. Atom 1 gets 0.07 * sin(2.6), about 0.036, in x.
  for (int i = 0; i < 11; ++i)
    for (int k = 0; k < 3; ++k) xyz[i][k] = base[i][k] + 0.07 * std::sin(1.7 * (i + 1) + 0.9 * (k + 1));
  set_atoms(11, xyz);
  // Atoms 6 and 7 are the two side neighbours of atom 3; giving them different elements lets the
  // torsion-torsion chirality rule tell them apart.
  atom_properties.atomic_number(6) = 8;
  atom_properties.atomic_number(7) = 1;
  for (int i = 8; i <= 11; ++i) atom_properties.atomic_number(i) = 1;

  // Bonds (first atom lower), numbered 1..10.
  add_bond(1, 2, 340.0, 1.52);
  add_bond(2, 3, 320.0, 1.47);  // 2
  add_bond(2, 8, 380.0, 1.08);
  add_bond(3, 4, 310.0, 1.55);  // 4
  add_bond(3, 6, 450.0, 1.40);
  add_bond(3, 7, 360.0, 1.10);
  add_bond(4, 5, 330.0, 1.50);
  add_bond(4, 9, 370.0, 1.09);
  add_bond(5, 10, 350.0, 1.10);
  add_bond(5, 11, 355.0, 1.08);
  connect_from_bonds();

  // Angles, every form.
  add_angle(1, 2, 3, 8, "IN-PLANE", 60.0, 118.0);  // 1
  // Angles 1 to 3 share the trivalent centre 2, each naming the neighbour it leaves out as fourth
  // atom. The trailing numbers matter, because later lists refer to angles by them.
  add_angle(1, 2, 8, 3, "HARMONIC", 45.0, 112.0);  // 2
  add_angle(3, 2, 8, 1, "LINEAR", 12.0, 180.0);    // 3
  add_angle(2, 3, 4, 0, "HARMONIC", 70.0, 109.5);  // 4
  add_angle(6, 3, 7, 0, "FOURIER", 9.0, 0.0, 3.0);  // 5
  add_angle(2, 3, 6, 0, "HARMONIC", 55.0, 107.0);  // 6
  add_angle(3, 4, 5, 9, "IN-PLANE", 65.0, 121.0);  // 7
  add_angle(4, 5, 10, 0, "HARMONIC", 40.0, 111.0); // 8
  add_angle(10, 5, 11, 0, "FOURIER", 7.0, 180.0, 2.0);  // 9
  add_angle(3, 4, 9, 5, "HARMONIC", 48.0, 116.0);  // 10

  StrbndTerms& sb = strbnd_terms;
  sb.strbnd_count = 2;
  sb.strbnd_list.assign(3, 2, 0);
  sb.strbnd_k.assign(2, 2, 0.0);
  // Rows are the angle, the bond to its first atom and the bond to its last. Entry 1 is angle 4
  // (2-3-4) with bonds 2 (2-3) and 4 (3-4); the two force constants follow the same bond order.
  sb.strbnd_list(1, 1) = 4, sb.strbnd_list(2, 1) = 2, sb.strbnd_list(3, 1) = 4;
  sb.strbnd_k(1, 1) = 11.5, sb.strbnd_k(2, 1) = 17.0;
  sb.strbnd_list(1, 2) = 1, sb.strbnd_list(2, 2) = 1, sb.strbnd_list(3, 2) = 2;
  sb.strbnd_k(1, 2) = 8.0, sb.strbnd_k(2, 2) = 14.0;

  UreyTerms& ub = urey_terms;
  ub.urey_count = 2;
  ub.urey_list.assign(3, 2, 0);
  ub.urey_k.assign(2, 0.0);
  ub.urey_distance.assign(2, 0.0);
  // End, centre, end; the energy depends only on the distance between the two ends.
  ub.urey_list(1, 1) = 2, ub.urey_list(2, 1) = 3, ub.urey_list(3, 1) = 4;
  ub.urey_k(1) = 38.0, ub.urey_distance(1) = 2.42;
  ub.urey_list(1, 2) = 1, ub.urey_list(2, 2) = 2, ub.urey_list(3, 2) = 8;
  ub.urey_k(2) = 25.0, ub.urey_distance(2) = 2.21;

  AngangTerms& aa = angang_terms;
  aa.angang_count = 2;
  aa.angang_list.assign(2, 2, 0);
  aa.angang_k.assign(2, 0.0);
  // Both angles of a pair must share their centre: angles 4, 5 and 6 are all at atom 3.
  aa.angang_list(1, 1) = 4, aa.angang_list(2, 1) = 6, aa.angang_k(1) = -9.0;
  aa.angang_list(1, 2) = 5, aa.angang_list(2, 2) = 4, aa.angang_k(2) = 6.0;

  OpbendTerms& ob = opbend_terms;
  ob.opbend_count = 2;
  ob.opbend_list.assign(2, 0);
  ob.opbend_k.assign(2, 0.0);
  // The entries are angle numbers, not atoms. Angles 1 and 10 both carry a fourth atom, 8 and 5,
  // which is the one that bends out of the plane.
  ob.opbend_list(1) = 1, ob.opbend_k(1) = 14.0;
  ob.opbend_list(2) = 10, ob.opbend_k(2) = 20.0;

  OpdistTerms& od = opdist_terms;
  od.opdist_count = 2;
  od.opdist_list.assign(4, 2, 0);
  od.opdist_k.assign(2, 0.0);
  // The centre comes first, then its three neighbours: 2 with 1, 3, 8 and 4 with 3, 5, 9.
  od.opdist_list(1, 1) = 2, od.opdist_list(2, 1) = 1, od.opdist_list(3, 1) = 3, od.opdist_list(4, 1) = 8;
  od.opdist_k(1) = 45.0;
  od.opdist_list(1, 2) = 4, od.opdist_list(2, 2) = 3, od.opdist_list(3, 2) = 5, od.opdist_list(4, 2) = 9;
  od.opdist_k(2) = 30.0;

  ImpropTerms& ip = improp_terms;
  ip.improp_count = 2;
  ip.improp_list.assign(4, 2, 0);
  ip.improp_k.assign(2, 0.0);
  ip.improp_ideal.assign(2, 0.0);
  ip.improp_list(1, 1) = 2, ip.improp_list(2, 1) = 1, ip.improp_list(3, 1) = 3, ip.improp_list(4, 1) = 8;
  ip.improp_k(1) = 30.0, ip.improp_ideal(1) = 12.0;
  ip.improp_list(1, 2) = 4, ip.improp_list(2, 2) = 3, ip.improp_list(3, 2) = 5, ip.improp_list(4, 2) = 9;
  ip.improp_k(2) = 22.0, ip.improp_ideal(2) = 160.0;

  ImptorTerms& it = imptor_terms;
  it.imptor_count = 1;
  it.imptor_list.assign(4, 1, 0);
  // Here the trivalent centre, atom 2, stands third, unlike the improper dihedrals above, which
  // list it first.
  it.imptor_list(1, 1) = 1, it.imptor_list(2, 1) = 3, it.imptor_list(3, 1) = 2, it.imptor_list(4, 1) = 8;
  // set_fold writes into column 1, so the three arrays are sized before it is called.
  for (int n = 1; n <= 3; ++n) it.fold(n).assign(4, 1, 0.0);
  set_fold(it.imptor_fold1, 1, 0.4, 0.0);
  set_fold(it.imptor_fold2, 1, 2.1, 180.0);
  set_fold(it.imptor_fold3, 1, 0.3, 0.0);

  add_torsion(1, 2, 3, 4, {0.9, -1.4, 0.6, 0.2, 0.1, 0.05});   // 1
  add_torsion(2, 3, 4, 5, {-0.5, 1.1, 0.8, 0.15, -0.07, 0.04});  // 2
  add_torsion(8, 2, 3, 6, {0.3, 0.7, -0.45, 0.1, 0.06, 0.02});   // 3
  add_torsion(3, 4, 5, 10, {1.2, 0.4, 0.25, 0.0, 0.08, 0.0});    // 4
  add_torsion(9, 4, 5, 11, {0.2, -0.6, 0.5, 0.12, 0.0, 0.03});   // 5

  PitorsTerms& pt = pitors_terms;
  pt.pitors_count = 1;
  pt.pitors_list.assign(6, 1, 0);
  // Two neighbours of the first bond atom, the bond 4-5 itself, then two neighbours of the second.
  const int pi_atoms[6] = {3, 9, 4, 5, 10, 11};
  for (int m = 0; m < 6; ++m) pt.pitors_list(m + 1, 1) = pi_atoms[m];
  pt.pitors_k.assign(1, 6.85);

  StrtorTerms& st = strtor_terms;
  st.strtor_count = 2;
  st.strtor_list.assign(2, 2, 0);
  st.strtor_k.assign(3, 2, 0.0);
  // Each entry pairs a torsion with its central bond: torsion 1 (1-2-3-4) with bond 2 (2-3),
  // torsion 2 (2-3-4-5) with bond 4 (3-4). The three constants belong to folds 1 to 3.
  st.strtor_list(1, 1) = 1, st.strtor_list(2, 1) = 2;
  st.strtor_k(1, 1) = 5.5, st.strtor_k(2, 1) = -3.2, st.strtor_k(3, 1) = 4.1;
  st.strtor_list(1, 2) = 2, st.strtor_list(2, 2) = 4;
  st.strtor_k(1, 2) = -2.5, st.strtor_k(2, 2) = 6.0, st.strtor_k(3, 2) = 1.7;

  add_bitorsion(1, 2, 3, 4, 5);
  add_bitorsion(8, 2, 3, 4, 9);
  load_tortor_grid();
  TortorTerms& tt = tortor_terms;
  tt.tortor_count = 2;
  tt.tortor_list.assign(3, 2, 0);
  // Rows are the bitorsion, the grid and the orientation. The second entry uses -1, which reads
  // its chain backwards, so both directions are covered.
  tt.tortor_list(1, 1) = 1, tt.tortor_list(2, 1) = 1, tt.tortor_list(3, 1) = 1;
  tt.tortor_list(1, 2) = 2, tt.tortor_list(2, 2) = 1, tt.tortor_list(3, 2) = -1;

  // Unit factors other than 1 where the default is 1, so that each is seen.
  valence_units.bondunit = 1.1;
  valence_units.ureyunit = 0.9;
  valence_units.impropunit = 1.3;
  valence_units.imptorunit = 0.8;
  valence_units.torsionunit = 1.2;
  valence_units.pitorsunit = 0.95;
  valence_units.strtorunit = 1.05;
  valence_units.tortorunit = 2.5;
  if (opt.anharmonic) {
    // The coefficients multiply rising powers of the deviation inside a factor on the harmonic
    // energy. A bond stretched by 0.1 gets 1 - 0.255 + 0.0379, about 0.783.
    valence_units.bond_cubic = -2.55, valence_units.bond_quartic = 3.793125;
    valence_units.urey_cubic = -1.2, valence_units.urey_quartic = 1.9;
    // Angle deviations are in degrees, hence the tiny values: at 10 degrees the cubic part is
    // -0.14. The out-of-plane distance below is a length, so its coefficients are larger.
    angle_units.angle_cubic = -0.014, angle_units.angle_quartic = 5.6e-5;
    angle_units.angle_pentic = -7.0e-7, angle_units.angle_sextic = 2.2e-8;
    angle_units.opbend_cubic = -0.014, angle_units.opbend_quartic = 5.6e-5;
    angle_units.opbend_pentic = -7.0e-7, angle_units.opbend_sextic = 2.2e-8;
    angle_units.opdist_cubic = -0.4, angle_units.opdist_quartic = 0.3;
    angle_units.opdist_pentic = -0.2, angle_units.opdist_sextic = 0.1;
  }
  if (opt.allinger) angle_units.opbendtype = "ALLINGER";

  if (opt.groups) {
    AtomGroups& g = atom_groups;
    g.use_groups = true;
    g.group_count = 2;
    g.atom_group.assign(11, 1);
    // The side atoms form group 2 and the chain group 1, so bond 3-4 keeps weight 1 while bond 2-8
    // crosses groups and is scaled by 0.7.
    for (int i = 6; i <= 11; ++i) g.atom_group(i) = 2;
    g.group_weight.allocate(0, 2, 0, 2);
    g.group_weight(0, 0) = 1.0;
    g.group_weight(1, 1) = 1.0;
    g.group_weight(2, 2) = 0.5;
    // Both orders of the pair are set, so the weight does not depend on which atom a term lists
    // first.
    g.group_weight(1, 2) = g.group_weight(2, 1) = 0.7;
  }
  if (opt.inactive_atom != 0) {
    active_atoms.atom_active(opt.inactive_atom) = false;
    // One less than the eleven that set_atoms counted, to agree with the flag just cleared.
    active_atoms.active_count = 10;
  }

  PotentialSmoothing& ps = potential_smoothing;
  ps.m2.assign(11, 0.0);
  // Widths rise from 0.75 for atom 1 to 3.25 for atom 11, so under gda, where damping follows the
  // widths, the torsions are damped by different amounts.
  for (int i = 1; i <= 11; ++i) ps.m2(i) = 0.5 + 0.25 * i;
  switch (opt.smoothing) {
    case TorsionSmoothing::none:
      break;
    case TorsionSmoothing::gda:
      ps.use_smoothing = ps.use_gda = true;
      // With gda the deform must be positive, or the damping factors stay 1 whatever the widths.
      ps.deform = 200.0;
      break;
    case TorsionSmoothing::dem:
      ps.use_smoothing = ps.use_dem = true;
      // Fold n is damped by exp(-n * n * w), w being deform times the torsion diffusion. With the
      // default 0.0225, w = 0.045: fold 1 keeps about 0.956 and fold 6 about 0.198.
      ps.deform = 2.0;
      break;
    case TorsionSmoothing::tophat:
      ps.use_smoothing = ps.use_tophat = true;
      // The factor is sin(n w) / (n w), and 0 once n w reaches pi. Here w = 0.225 and fold 6 has n
      // w = 1.35, so all six folds stay on.
      ps.deform = 10.0;
      break;
  }
}

}  // namespace varnos::testing::valence_fixture
