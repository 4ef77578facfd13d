// MMFF94 bond, angle, stretch-bend and out-of-plane bending parameters: table
// values by bond, angle and stretch-bend type and by levels of atom-type
// equivalence, with the empirical rules where the tables have nothing.  An
// empirical rule that has no value for an element or element pair leaves the
// item undefined, reported like any missing parameter.
#include "forcefield/mmff_rules.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

// ---------------------------------------------------------------------------
// Atoms and rings.

bool mmff_atom_in_tables(int atom) {
  // Class and type must be at least 1, while atomic number 0 passes, so the bond and angle rules
  // that need an element test for zero themselves.
  const int c = atom_properties.atom_class(atom);
  const int z = atom_properties.atomic_number(atom);
  const int t = atom_table.atom_type(atom);
  return c >= 1 && c <= MMFF_CLASSES && z >= 0 && z <= MMFF_CLASSES && t >= 1 && t <= MAXMMFFEQUIV;
}

// Sets only the abort flag, so one run names every such atom; mechanic() stops after the remaining
// set-up steps. The rules below pass over these atoms without a second message.
void mmff_check_atoms() {
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    if (mmff_atom_in_tables(i)) continue;
    write_message(" MECHANIC  --  Atom" + atom_label(i) + " is outside the MMFF94 Tables:  Class" +
                  fmt::I(atom_properties.atom_class(i), 6) + "  Atomic Number" +
                  fmt::I(atom_properties.atomic_number(i), 6) + "  Type" + fmt::I(atom_table.atom_type(i), 6));
    output_control.abort_flag = true;
  }
}

// Builds, for each ring size, one flat list of ring numbers grouped by atom: the rings of atom i
// lie at positions start[i] up to but not including start[i+1]. Only ring numbers are kept, and
// in_one() reads the ring's atoms from ring_list again, so the object holds good only while
// ring_list is unchanged.
SmallRings::SmallRings() {
  const int n = atom_table.atom_count;
  const RingList& r = ring_list;
  const int counts[3] = {r.ring3_count, r.ring4_count, r.ring5_count};
  const Array2<int>* atoms[3] = {&r.ring3_atoms, &r.ring4_atoms, &r.ring5_atoms};
  for (int s = 0; s < 3; ++s) {
    std::vector<int>& start = start_[s];
    start.assign(static_cast<std::size_t>(n + 2), 0);
    // The count for atom a goes into slot a + 1, so the running sum below turns slot i into the
    // number of entries of all atoms before i. If atoms 1, 2 and 3 form the only ring, start[1..4]
    // becomes 0, 1, 2, 3.
    for (int ring = 1; ring <= counts[s]; ++ring)
      for (int k = 1; k <= s + 3; ++k) ++start[static_cast<std::size_t>((*atoms[s])(k, ring) + 1)];
    for (int i = 1; i <= n + 1; ++i) start[static_cast<std::size_t>(i)] += start[static_cast<std::size_t>(i - 1)];
    rings_[s].assign(static_cast<std::size_t>(start[static_cast<std::size_t>(n + 1)]), 0);
    // A copy serves as the write cursor of each atom, because the filling loop advances it and
    // start must keep the group boundaries for in_one().
    std::vector<int> fill(start.begin(), start.end());
    for (int ring = 1; ring <= counts[s]; ++ring)
      for (int k = 1; k <= s + 3; ++k)
        rings_[s][static_cast<std::size_t>(fill[static_cast<std::size_t>((*atoms[s])(k, ring))]++)] = ring;
  }
}

// Walks the rings of the first atom given and asks whether one of them also holds the others.
// Atoms that share rings pairwise but not one common ring give false. The list must not be empty,
// since its first element is read at once.
bool SmallRings::in_one(int size, std::initializer_list<int> atoms) const {
  const int s = size - 3;
  const Array2<int>& ring_atoms = s == 0 ? ring_list.ring3_atoms : s == 1 ? ring_list.ring4_atoms : ring_list.ring5_atoms;
  const int first = *atoms.begin();
  const std::vector<int>& start = start_[s];
  // An atom number outside the range the index was built for belongs to no ring, and the test also
  // keeps the read of start[first + 1] in bounds.
  if (first < 1 || static_cast<std::size_t>(first + 1) >= start.size()) return false;
  for (int p = start[static_cast<std::size_t>(first)]; p < start[static_cast<std::size_t>(first + 1)]; ++p) {
    const int ring = rings_[s][static_cast<std::size_t>(p)];
    bool all = true;
    for (int a : atoms) {
      bool found = false;
      for (int k = 1; k <= size && !found; ++k) found = ring_atoms(k, ring) == a;
      all = all && found;
    }
    if (all) return true;
  }
  return false;
}

namespace {

// ---------------------------------------------------------------------------
// Bonds.

// Force constant of a bond of ideal length r0 between elements za and zb by
// Badger's rule with the parameters of Herschbach and Laurie,
// k = 10^((a - r0) / d), a and d by the periods of the two elements (2 for
// lithium to neon up to 5 for rubidium to xenon); 0 for pairs the relation
// does not cover (hydrogen, elements past xenon, two elements of period 5).
double badger_k(int za, int zb, double r0) {
  struct Pair {
    int p, q;
    double a, d;
  };
  static const Pair table[] = {{2, 2, 2.41, 1.18}, {2, 3, 2.52, 1.02}, {2, 4, 2.61, 1.28},
                               {2, 5, 2.60, 0.84}, {3, 3, 2.58, 1.41}, {3, 4, 2.66, 0.86},
                               {3, 5, 2.75, 1.14}, {4, 4, 2.85, 1.62}, {4, 5, 2.76, 1.25}};
  // The table lists each pair once with the smaller period first, hence the sorting. Two carbons
  // have row 1, so p = q = 2, and a length of 1.23 gives 10^((2.41 - 1.23) / 1.18) = 10. Hydrogen
  // gives period 1 and an element without a row gives 0, neither of which is in the table.
  const int ra = mmff_periodic_row(za), rb = mmff_periodic_row(zb);
  const int p = std::min(ra, rb) + 1, q = std::max(ra, rb) + 1;
  for (const Pair& e : table)
    if (e.p == p && e.q == q) return std::pow(10.0, (e.a - r0) / e.d);
  return 0.0;
}

}  // namespace

void read_mmff_pibond_records() {
  PrmMmff& m = prm_mmff;
  // The set-up calls this routine directly and kbondmmff() calls it again; emptying the table
  // first keeps the second reading from adding every pair twice.
  m.clear_pibonds();
  bool full = false;
  for (const KeyRecord& r : key_records({"MMFF-PIBOND"})) {
    LineValues values("KBONDMMFF", r.line, OnRefusal::stop_after_setup);
    // Pairs of a line are collected here first and stored only when the whole line was accepted,
    // so a refused line leaves nothing behind in the table.
    std::vector<std::pair<int, int>> pairs;
    for (int p = 0; p < 10; ++p) {
      int first = 0, second = 0;
      // A missing first number ends the line normally, but a first atom without its partner is
      // refused, because the second number is required.
      if (!values.integer(first, atom_numbers()) || !values.integer(second, atom_numbers(), Presence::required)) break;
      // Equal atoms are refused as well. The order matters because pibond_as_given() matches a
      // pair only in the order in which it was stored.
      if (second <= first) {
        values.refuse(values.written(), "out of Order", "The Lower Atom of Each Pair comes First");
        break;
      }
      pairs.emplace_back(first, second);
    }
    values.end();
    if (values.refused()) continue;
    for (const auto& [first, second] : pairs) {
      if (m.mmff_pibond_count >= MAXMMFFPIBOND) {
        // The message is given once. Later lines are still read, so their values are checked even
        // though no further pair can be stored.
        if (!full) table_full(" KBONDMMFF  --  Too many MMFF Pi-Bond Pairs");
        full = true;
        break;
      }
      m.add_pibond(first, second);
    }
  }
}

// Takes force constant and length from the table when both are present, and otherwise derives both
// by the empirical rule, so a bond does not mix the two sources. It must run before kanglemmff(),
// whose empirical force constant uses the lengths stored here.
void kbondmmff() {
  read_mmff_pibond_records();
  const PrmMmff& m = prm_mmff;
  const int nbond = bond_list.bond_count;
  bond_params.resize(nbond);
  HeadingBlock undefined(" Undefined Bond Stretching Parameters :",
                         " Type" + fmt::X(13) + "Atom Names" + fmt::X(11) + "Atom Classes");
  const Array1<int>& cls = atom_properties.atom_class;
  const Array1<int>& z = atom_properties.atomic_number;
  for (int i = 1; i <= nbond; ++i) {
    const int a = bond_list.bond_atoms(1, i);
    const int b = bond_list.bond_atoms(2, i);
    if (!mmff_atom_in_tables(a) || !mmff_atom_in_tables(b)) continue;
    // Type 1 selects the separate table values for a bond listed as a pi-bond pair; every other
    // bond has type 0.
    const int type = m.pibond_as_given(a, b) ? 1 : 0;
    const double k = m.bond_k(cls(a), cls(b), type);
    const double r = m.bond_length(cls(a), cls(b), type);
    if (k != MMFF_MISSING && r != MMFF_MISSING) {
      bond_params.bond_k(i) = k;
      bond_params.bond_length(i) = r;
      continue;
    }
    // Empirical rule from the covalent radii and electronegativities.
    const int za = z(a), zb = z(b);
    // Atomic number 0 has no radius to work from; such a bond is passed over without being
    // reported as undefined.
    if (za == 0 || zb == 0) continue;
    const double rad_a = m.covrad(za), rad_b = m.covrad(zb);
    const double c = (za == 1 || zb == 1) ? 0.05 : 0.085;
    // The sum of the radii is shortened by the electronegativity difference. Radii 0.8 and 0.7
    // with a difference of 1 give 1.5 - 0.085 = 1.415, or 1.45 when one atom is hydrogen.
    const double r0 = rad_a + rad_b - c * std::pow(std::fabs(m.electroneg(za) - m.electroneg(zb)), 1.4);
    // A radius of 0 means the table has none for the element. A positive r0 is also needed because
    // the next step divides by it.
    if (rad_a > 0.0 && rad_b > 0.0 && r0 > 0.0) {
      // The element pair's reference bond scaled by the sixth power of the
      // length ratio; without a reference, Badger's rule.
      const double rref = m.bonder_length(za, zb), kref = m.bonder_k(za, zb);
      // A reference length of 1.5 against r0 = 1.4 raises the reference constant by the factor
      // (1.5 / 1.4)^6, about 1.51.
      const double k0 = rref > 0.0 && kref > 0.0 ? kref * std::pow(rref / r0, 6) : badger_k(za, zb, r0);
      if (k0 > 0.0) {
        bond_params.bond_length(i) = r0;
        bond_params.bond_k(i) = k0;
        continue;
      }
    }
    report_undefined(undefined, term_switches.bondterm, {a, b},
                     " Bond  " + fmt::X(5) + atom_label(a) + atom_label(b) + fmt::X(7) +
                         class_columns({cls(a), cls(b)}, 5));
  }
  if (nbond == 0) term_switches.bondterm = false;
}

// ---------------------------------------------------------------------------
// Angles.

namespace {

// Z and C of the empirical angle force constant by atomic number; false for
// an element without values.
bool angle_element(int z, double& zv, double& cv) {
  struct Element {
    int z;
    double zv, cv;
  };
  static const Element table[] = {{1, 1.395, 0.0},   {5, 0.0, 0.704},    {6, 2.494, 1.016},  {7, 2.711, 1.113},
                                  {8, 3.045, 1.337}, {9, 2.847, 0.0},    {14, 2.35, 0.811},  {15, 2.35, 1.068},
                                  {16, 2.98, 1.249}, {17, 2.909, 1.078}, {33, 0.0, 0.825},   {35, 3.017, 0.0},
                                  {53, 3.086, 0.0}};
  for (const Element& e : table)
    if (e.z == z) {
      zv = e.zv;
      cv = e.cv;
      return true;
    }
  return false;
}

// Angle type by the number of pi bonds and the small ring of the angle.
int angle_type(int pi_bonds, bool r3, bool r4) {
  // Rows count the flagged bonds (0 to 2) and columns stand for no small ring, a 3-ring and a
  // 4-ring. One flagged bond in a 4-ring gives type 7, two in a 3-ring give type 6.
  static const int by_ring[3][3] = {{0, 3, 4}, {1, 5, 7}, {2, 6, 8}};
  return by_ring[pi_bonds][r3 ? 1 : r4 ? 2 : 0];
}

// Empirical ideal angle from the properties of the centre's level-2 type.
double empirical_ideal(int centre_type, int zc, bool r3, bool r4) {
  const PrmMmff& m = prm_mmff;
  const int n = m.prop(1, centre_type), v = m.prop(2, centre_type), mltb = m.prop(4, centre_type),
            lin = m.prop(6, centre_type);
  double ideal = 120.0;
  if (n == 4) {
    ideal = 109.45;
  } else if (n == 2) {
    if (zc == 8) ideal = 105.0;
    else if (zc > 10) ideal = 95.0;
    else ideal = lin == 1 ? 180.0 : 120.0;
  } else if (n == 3 && v == 3 && mltb == 0) {
    ideal = zc == 7 ? 107.0 : 92.0;
  }
  // A small ring overrules the value chosen from the centre: a nitrogen centre that would get 107
  // degrees gets 60 in a 3-ring. The caller sets r4 only when r3 is false, so the two lines do not
  // compete.
  if (r3) ideal = 60.0;
  if (r4) ideal = 90.0;
  return ideal;
}

}  // namespace

// Looks each angle up through five levels of atom-type equivalence, then falls back on an
// empirical ideal angle and force constant, and reports what is still undefined.
void kanglemmff() {
  const PrmMmff& m = prm_mmff;
  const int nangle = angle_list.angle_count;
  angle_params.resize(nangle);
  const SmallRings rings;
  HeadingBlock undefined(" Undefined Angle Bending Parameters :",
                         " Type" + fmt::X(18) + "Atom Names" + fmt::X(19) + "Atom Classes");
  const Array1<int>& z = atom_properties.atomic_number;
  const Array1<int>& type = atom_table.atom_type;
  // The lengths are used only if the bond assignment has sized them for every bond; otherwise r1
  // and r2 stay 0 and the empirical rule is ruled out.
  const bool have_lengths =
      bond_params.bond_length.allocated() && bond_params.bond_length.size() >= bond_list.bond_count;
  for (int i = 1; i <= nangle; ++i) {
    const int ia = angle_list.angle_atoms(1, i);
    const int ib = angle_list.angle_atoms(2, i);
    const int ic = angle_list.angle_atoms(3, i);
    if (!mmff_atom_in_tables(ia) || !mmff_atom_in_tables(ib) || !mmff_atom_in_tables(ic)) continue;
    const int pi_bonds = (m.pibond_either(ia, ib) ? 1 : 0) + (m.pibond_either(ib, ic) ? 1 : 0);
    const bool r3 = rings.in_one(3, {ia, ib, ic});
    const bool r4 = !r3 && rings.in_one(4, {ia, ib, ic});
    const int at = angle_type(pi_bonds, r3, r4);

    // Empirical force constant for an ideal angle; false when an element has
    // no Z and C or the bond lengths are missing.
    double za = 0.0, ca = 0.0, zb = 0.0, cb = 0.0, zc = 0.0, cc = 0.0;
    const bool elements = angle_element(z(ia), za, ca) && angle_element(z(ib), zb, cb) && angle_element(z(ic), zc, cc);
    const int b1 = have_lengths ? bond_between(ib, ia) : 0;
    const int b2 = have_lengths ? bond_between(ib, ic) : 0;
    const double r1 = b1 != 0 ? bond_params.bond_length(b1) : 0.0;
    const double r2 = b2 != 0 ? bond_params.bond_length(b2) : 0.0;
    // The sum of the lengths is a divisor in empirical_k(), so a zero sum must not reach it.
    const bool rule = elements && r1 + r2 > 0.0;
    auto empirical_k = [&](double ideal) {
      // The ideal angle is converted from degrees to radians. Three carbons at 109.45 degrees with
      // both lengths 1.5 give 1.75 * 2.494 * 1.016 * 2.494 / (3 * 3.649), about 1.01.
      const double t = 0.01745329252 * ideal;
      // Unequal bonds lower the constant: lengths 1.0 and 1.5 give d = 0.25 / 6.25 = 0.04, and the
      // factor exp(-0.08) takes off about 8 percent.
      const double d = (r1 - r2) * (r1 - r2) / ((r1 + r2) * (r1 + r2));
      const double f = r3 ? 0.05 : r4 ? 0.85 : 1.0;
      return 1.75 * za * cb * zc / ((r1 + r2) * t * t * std::exp(2.0 * d)) * f;
    };

    double k = MMFF_MISSING, ideal = MMFF_MISSING;
    bool found = false;
    // The end atoms move to a broader equivalence at each level, while the centre stays at level 2
    // from the second step on. The first level with both values wins, so the order runs from
    // specific to general.
    for (int level = 1; level <= 5 && !found; ++level) {
      const int end_level = level;
      const int centre_level = level == 1 ? 1 : 2;
      const auto values = m.angle(at, m.equiv(end_level, type(ia)), m.equiv(centre_level, type(ib)),
                                  m.equiv(end_level, type(ic)));
      k = values.first;
      ideal = values.second;
      // The last level supplies mainly the ideal angle: its force constant is replaced by the
      // empirical one when the rule can be used. Without element values for all three atoms the
      // entry is not accepted at all.
      if (level == 5) {
        if (!elements) break;
        if (ideal != MMFF_MISSING && rule) k = empirical_k(ideal);
      }
      found = k != MMFF_MISSING && ideal != MMFF_MISSING;
    }
    if (!found) {
      // Clears any missing-value marker or half-found pair left by the last lookup before the
      // empirical rule sets both values.
      k = ideal = 0.0;
      if (std::min({z(ia), z(ib), z(ic)}) != 0 && term_switches.angleterm && rule) {
        ideal = empirical_ideal(m.equiv(2, type(ib)), z(ib), r3, r4);
        k = empirical_k(ideal);
        found = true;
      }
    }
    if (!found) {
      const Array1<int>& cls = atom_properties.atom_class;
      report_undefined(undefined, term_switches.angleterm, {ia, ib, ic},
                       " Angle " + fmt::X(5) + atom_label(ia) + atom_label(ib) + atom_label(ic) + fmt::X(7) +
                           class_columns({cls(ia), cls(ib), cls(ic)}, 5));
      continue;
    }
    angle_params.angle_k(i) = k;
    angle_params.angle_ideal(i) = ideal;
    // The exact comparison works because 180 is assigned as a literal or read as a table value,
    // not computed.
    angle_params.angle_kind(i) = ideal == 180.0 ? "LINEAR" : "HARMONIC";
  }
  if (nangle == 0) term_switches.angleterm = false;
}

// ---------------------------------------------------------------------------
// Stretch-bend.

void kstrbndmmff() {
  // Builds a compact list of terms, each naming its angle and two bonds, with the constants in the
  // same order as the bonds. Angles that get no term leave no gap, so a term's number is not its
  // angle's number.
  const PrmMmff& m = prm_mmff;
  StrbndTerms& st = strbnd_terms;
  st.strbnd_count = 0;
  const SmallRings rings;
  const Array1<int>& cls = atom_properties.atom_class;
  const Array1<int>& z = atom_properties.atomic_number;
  // Rows are the first flag plus twice the second. Columns are no small ring, 4-ring, 3-ring,
  // which is not the column order of angle_type(). Both flags in a 3-ring give type 8.
  static const int by_flags[4][3] = {{0, 4, 5}, {1, 9, 6}, {2, 10, 7}, {3, 11, 8}};
  for (int i = 1; i <= angle_list.angle_count; ++i) {
    const int ia = angle_list.angle_atoms(1, i);
    const int ib = angle_list.angle_atoms(2, i);
    const int ic = angle_list.angle_atoms(3, i);
    if (!mmff_atom_in_tables(ia) || !mmff_atom_in_tables(ib) || !mmff_atom_in_tables(ic)) continue;
    const int ca = cls(ia), cb = cls(ib), cc = cls(ic);
    // A nonzero property 6 is the linear flag that empirical_ideal() reads; such centres get no
    // stretch-bend term.
    if (m.prop(6, cb) != 0) continue;
    const int bond_ab = bond_between(ib, ia);
    const int bond_cb = bond_between(ib, ic);
    const bool r3 = rings.in_one(3, {ia, ib, ic});
    const bool r4 = !r3 && rings.in_one(4, {ia, ib, ic});
    // Pi flags in the order of the end classes.  With equal end classes a
    // single flagged bond counts as the first one and takes the table's first
    // constant, whichever end of the angle it lies on.
    const bool pi_ab = m.pibond_either(ia, ib), pi_cb = m.pibond_either(ic, ib);
    const bool c_end_first = ca > cc || (ca == cc && pi_cb && !pi_ab);
    const bool first = c_end_first ? pi_cb : pi_ab, second = c_end_first ? pi_ab : pi_cb;
    const int type = by_flags[(first ? 1 : 0) + (second ? 2 : 0)][r3 ? 2 : r4 ? 1 : 0];
    auto [k1, k2] = m.strbnd(type, ca, cb, cc);
    if (k1 == MMFF_MISSING || k2 == MMFF_MISSING) {
      // No table entry, or a marker left in one: the defaults by the
      // periodic-table rows of the atoms.
      const int ra = mmff_periodic_row(z(ia)), rb = mmff_periodic_row(z(ib)), rc = mmff_periodic_row(z(ic));
      // An atom without a periodic row has no default either, so the angle gets no term and no
      // message.
      if (ra < 0 || rb < 0 || rc < 0) continue;
      k1 = m.defstbn(1, ra, rb, rc);
      k2 = m.defstbn(2, ra, rb, rc);
    } else if (ca == cc && c_end_first) {
      // Puts the first table constant on the flagged bond. With equal end classes and only the
      // bond to ic flagged, k2 must receive it, since strbnd_k(2) belongs to bond_cb. With unequal
      // classes the lookup already follows the order of the atoms.
      std::swap(k1, k2);
    }
    const int t = ++st.strbnd_count;
    ensure_terms(st.strbnd_list, 3, t);
    ensure_terms(st.strbnd_k, 2, t);
    st.strbnd_list(1, t) = i;
    st.strbnd_list(2, t) = bond_ab;
    st.strbnd_list(3, t) = bond_cb;
    st.strbnd_k(1, t) = k1;
    st.strbnd_k(2, t) = k2;
  }
  if (st.strbnd_count == 0) term_switches.strbndterm = false;
}

// ---------------------------------------------------------------------------
// Out-of-plane bending.

void kopbendmmff() {
  // Gives every angle with a fourth atom inside the tables one term, provided that out-of-plane
  // keys exist at all. A lookup that finds nothing leaves the constant 0 and the term stays in the
  // list.
  const PrmMmff& m = prm_mmff;
  const KeyList& keys = prm_angle.prm_opbend_key;
  OpbendTerms& ot = opbend_terms;
  ot.opbend_count = 0;
  if (keys.count() != 0) {
    const Array1<int>& type = atom_table.atom_type;
    for (int i = 1; i <= angle_list.angle_count; ++i) {
      const int ia = angle_list.angle_atoms(1, i);
      const int ib = angle_list.angle_atoms(2, i);
      const int ic = angle_list.angle_atoms(3, i);
      const int id = angle_list.angle_atoms(4, i);
      if (id == 0) continue;
      if (!mmff_atom_in_tables(ia) || !mmff_atom_in_tables(ib) || !mmff_atom_in_tables(ic) ||
          !mmff_atom_in_tables(id))
        continue;
      // Centres of these classes take only the most specific key.
      const int cb = atom_properties.atom_class(ib);
      const bool first_level_only = cb == 8 || cb == 17 || cb == 26 || cb == 43 || cb == 49 || cb == 73 || cb == 82;
      double k = 0.0;
      for (int level = 1; level <= 5; ++level) {
        int outer[3] = {m.equiv(level, type(ia)), m.equiv(level, type(ic)), m.equiv(level, type(id))};
        // The three outer classes are sorted so that one key covers every order of the atoms: 7, 3
        // and 5 are looked up as 3, centre, 5, 7.
        std::sort(outer, outer + 3);
        const int e = keys.lookup(written_key(outer[0], m.equiv(level == 1 ? 1 : 2, type(ib)), outer[1], outer[2]));
        if (e != 0) {
          k = prm_angle.prm_opbend_k(e);
          break;
        }
        // For these centres a miss at level 1 ends the search, so a broader key cannot supply a
        // constant and k stays 0.
        if (first_level_only) break;
      }
      const int t = ++ot.opbend_count;
      ensure_terms(ot.opbend_list, t);
      ensure_terms(ot.opbend_k, t);
      ot.opbend_list(t) = i;
      ot.opbend_k(t) = k;
    }
  }
  if (ot.opbend_count == 0) term_switches.opbendterm = false;
}

}  // namespace varnos
