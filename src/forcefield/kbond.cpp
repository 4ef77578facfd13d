// Bond stretching parameters by the classes of the two bonded atoms, with
// tables of their own for bonds in three-, four- and five-membered rings, and
// the electronegativity corrections of the ideal bond lengths.
#include <string>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "system/atom_properties.h"
#include "system/ff_settings.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// One of the four bond tables: first the force constant, second the ideal length.
using BondTable = PairValueTable;

struct BondTables {
  BondTable t[4];
};

BondTables bond_tables() {
  PrmBond& pb = prm_bond;
  return {{
      {"BOND", 0, pb.prm_bond_key, pb.prm_bond_k, pb.prm_bond_length, " KBOND  --  Too many Bond Stretching Parameters"},
      {"BOND5", 5, pb.prm_bond5_key, pb.prm_bond5_k, pb.prm_bond5_length,
       " KBOND  --  Too many 5-Ring Stretching Parameters"},
      {"BOND4", 4, pb.prm_bond4_key, pb.prm_bond4_k, pb.prm_bond4_length,
       " KBOND  --  Too many 4-Ring Stretching Parameters"},
      {"BOND3", 3, pb.prm_bond3_key, pb.prm_bond3_k, pb.prm_bond3_length,
       " KBOND  --  Too many 3-Ring Stretching Parameters"},
  }};
}

// The keyword-file bond records, then the electronegativity records, each
// read, listed and stored.
void bond_records() {
  BondTables tables = bond_tables();
  AdditionalListing listing(" Additional Bond Stretching Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(9) + "K(S)" + fmt::X(6) + "Length");
  for (const KeyRecord& r : key_records({"BOND", "BOND5", "BOND4", "BOND3"})) {
    int ia = 0, ib = 0;
    double fc = 0.0, bd = 0.0;
    if (!read_valence_record("KBOND", r, {&ia, &ib}, {&fc, &bd}, 2)) continue;
    const BondTable& t = table_of_keyword(tables.t, r.keyword);
    std::string line = fmt::X(6) + class_columns({ia, ib}, 4) + fmt::X(4) + fmt::F(fc, 12, 3) + fmt::F(bd, 12, 4);
    if (t.ring != 0) line += fmt::X(3) + ring_label(t.ring);
    listing.line(line);
    store_pair_record(t, pair_key(ia, ib), fc, bd);
  }

  // Electronegativity records, keyed by the classes as written.
  PrmBond& pb = prm_bond;
  AdditionalListing electneg(" Additional Electronegativity Parameters :",
                             fmt::X(5) + "Atom Classes" + fmt::X(18) + "dLength");
  for (const KeyRecord& r : key_records({"ELECTNEG"})) {
    int c1 = 0, c2 = 0, c3 = 0;
    double dl = 0.0;
    if (!read_valence_record("KENEG", r, {&c1, &c2, &c3}, {&dl}, 1)) continue;
    electneg.line(fmt::X(4) + class_columns({c1, c2, c3}, 4) + fmt::X(14) + fmt::F(dl, 12, 4));
    const int slot = pb.prm_electneg_key.store(written_key(c1, c2, c3));
    if (slot == 0) {
      table_full(" KENEG  --  Too many Electronegativity Parameters");
      continue;
    }
    pb.prm_electneg_value(slot) = dl;
  }
}

}  // namespace

void assign_bond_params() {
  if (mmff94_rules()) {
    kbondmmff();
    return;
  }

  BondTables tables = bond_tables();
  const int nbond = bond_list.bond_count;
  bond_params.resize(nbond);
  const bool use_ring = ring_tables_in_use(tables.t);
  HeadingBlock undefined(" Undefined Bond Stretching Parameters :",
                         " Type" + fmt::X(13) + "Atom Names" + fmt::X(11) + "Atom Classes");
  for (int i = 1; i <= nbond; ++i) {
    const int ia = bond_list.bond_atoms(1, i);
    const int ib = bond_list.bond_atoms(2, i);
    const int ca = atom_properties.atom_class(ia);
    const int cb = atom_properties.atom_class(ib);
    const ParamKey key = pair_key(ca, cb);
    int size = 0;
    if (use_ring) ringsize(size, ia, ib, 0, 0);
    const BondTable& t = table_for_ring(tables.t, size);
    const int k = t.key.lookup(key);
    if (k != 0) {
      bond_params.bond_k(i) = t.first(k);
      bond_params.bond_length(i) = t.second(k);
      continue;
    }
    const std::string label = t.ring != 0 ? ring_label(t.ring) : "Bond  ";
    report_undefined(undefined, term_switches.bondterm, {ia, ib},
                     " " + label + fmt::X(5) + atom_label(ia) + atom_label(ib) + fmt::X(7) +
                         class_columns({ca, cb}, 5));
  }

  keneg();

  if (nbond == 0) term_switches.bondterm = false;
}

void kbond() {
  bond_records();
  // The values serve the terms that are on; the records are read all the same.
  const TermSwitches& t = term_switches;
  if (!(t.bondterm || t.strbndterm || t.strtorterm || (t.vdwterm && vdw_settings.vdwtype == VdwForm::mm3_hbond)))
    return;
  assign_bond_params();
}

// The electronegativity corrections of the ideal lengths; kbond() has read
// the keyword-file ELECTNEG records with its own, whatever the switches and
// the force field.
void keneg() {
  PrmBond& pb = prm_bond;
  const KeyList& keys = pb.prm_electneg_key;
  if (keys.count() == 0) return;

  // Adds a correction to the length of every bond between x and y.
  auto correct = [](int x, int y, double delta) {
    for (int k = 1; k <= connectivity.count_12(x); ++k)
      if (connectivity.list_12(k, x) == y) bond_params.bond_length(bond_list.atom_bonds(k, x)) += delta;
  };
  // The entry that a scan from entry 1 meets first, testing the forward key
  // before the reverse key at each entry: +entry for forward, -entry for reverse.
  auto first_match = [&keys](const ParamKey& forward, const ParamKey& reverse) {
    const int kf = forward.blank() ? 0 : keys.lookup(forward);
    const int kr = reverse.blank() ? 0 : keys.lookup(reverse);
    if (kf != 0 && (kr == 0 || kf <= kr)) return kf;
    return -kr;
  };
  const Array1<int>& cls = atom_properties.atom_class;
  const Array1<int>& z = atom_properties.atomic_number;

  // Neighbours of the centre of each angle.
  for (int i = 1; i <= angle_list.angle_count; ++i) {
    const int ia = angle_list.angle_atoms(1, i);
    const int ib = angle_list.angle_atoms(2, i);
    const int ic = angle_list.angle_atoms(3, i);
    const int m = first_match(written_key(cls(ia), cls(ib), cls(ic)), written_key(cls(ic), cls(ib), cls(ia)));
    if (m > 0) correct(ia, ib, pb.prm_electneg_value(m));
    if (m < 0) correct(ic, ib, pb.prm_electneg_value(-m));
  }

  // Heavy atoms two bonds away, through the torsions, at 0.4 of the correction.
  for (int i = 1; i <= torsion_list.torsion_count; ++i) {
    const int ia = torsion_list.torsion_atoms(1, i);
    const int ib = torsion_list.torsion_atoms(2, i);
    const int ic = torsion_list.torsion_atoms(3, i);
    const int id = torsion_list.torsion_atoms(4, i);
    const ParamKey forward = z(id) > 1 ? written_key(cls(ia), cls(ib), cls(id)) : ParamKey();
    const ParamKey reverse = z(ia) > 1 ? written_key(cls(id), cls(ic), cls(ia)) : ParamKey();
    const int m = first_match(forward, reverse);
    if (m > 0) correct(ia, ib, 0.4 * pb.prm_electneg_value(m));
    if (m < 0) correct(id, ic, 0.4 * pb.prm_electneg_value(-m));
  }
}

}  // namespace varnos
