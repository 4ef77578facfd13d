// Bond dipoles: keyword-file DIPOLE records merged into the tables keyed by
// atom-type pairs (with tables of their own for bonds in three-, four- and
// five-membered rings), every bond assigned, dipoles of specific bonds, and
// the list of the bonds whose moment is not zero.
#include <string>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/type_or_atom.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// One of the four dipole tables: first the moment, second the position.
using DipoleTable = PairValueTable;

// The dipole of one bond while the bonds are assigned.
struct BondDipole {
  int first = 0, second = 0;
  double moment = 0.0, position = 0.0;
};

// A DIPOLE record of a specific bond: its atoms (as numbers, not negated),
// the bond between them (0 when they are not bonded) and its values.
struct SpecificDipole {
  int first = 0, second = 0, bond = 0;
  double moment = 0.0, position = 0.0;
};

// Lists the records of specific bonds (the title before the first, bonded or
// not) and keeps those whose atoms are bonded, a missing position at the
// bond's centre.
void list_specific_bonds(const std::vector<SpecificDipole>& records, std::vector<SpecificDipole>& bonded) {
  HeadingBlock listing(" Additional Bond Dipoles for Specific Bonds :",
                       fmt::X(5) + "Bonded Atoms" + fmt::X(7) + "Moment" + fmt::X(5) + "Position");
  for (SpecificDipole r : records) {
    if (!output_control.suppress_listings) listing.start();
    if (r.bond == 0) continue;
    if (r.position == 0.0) r.position = 0.5;
    if (!output_control.suppress_listings)
      listing.line(fmt::X(4) + fmt::I(r.first, 5) + " -" + fmt::I(r.second, 5) + fmt::X(2) + fmt::F(r.moment, 12, 3) +
                   fmt::F(r.position, 12, 3));
    bonded.push_back(r);
  }
}

}  // namespace

void kdipole() {
  PrmDipole& pd = prm_dipole;
  DipoleTable tables[] = {
      {"DIPOLE", 0, pd.prm_dipole_key, pd.prm_dipole_moment, pd.prm_dipole_position,
       " KDIPOLE  --  Too many Bond Dipole Moment Parameters"},
      {"DIPOLE5", 5, pd.prm_dipole5_key, pd.prm_dipole5_moment, pd.prm_dipole5_position,
       " KDIPOLE  --  Too many 5-Ring Bond Dipole Parameters"},
      {"DIPOLE4", 4, pd.prm_dipole4_key, pd.prm_dipole4_moment, pd.prm_dipole4_position,
       " KDIPOLE  --  Too many 4-Ring Bond Dipole Parameters"},
      {"DIPOLE3", 3, pd.prm_dipole3_key, pd.prm_dipole3_moment, pd.prm_dipole3_position,
       " KDIPOLE  --  Too many 3-Ring Bond Dipole Parameters"},
  };

  // Keyword-file records: two atom types (or, in a DIPOLE record, two
  // atoms given as minus their numbers), the moment and its position along
  // the bond.  Type records go into their table, referred to the smaller type.
  AdditionalListing listing(" Additional Bond Dipole Moment Parameters :",
                            fmt::X(5) + "Atom Types" + fmt::X(9) + "Moment" + fmt::X(5) + "Position");
  std::vector<SpecificDipole> specific;
  for (const KeyRecord& r : key_records({"DIPOLE", "DIPOLE5", "DIPOLE4", "DIPOLE3"})) {
    LineValues values("KDIPOLE", r.line, OnRefusal::stop_after_setup);
    int ia = 0, ib = 0;
    const bool read = r.keyword == "DIPOLE" ? read_type_or_atom(values, ia)
                                            : values.integer(ia, atom_types_from_one(), Presence::required);
    if (read) values.integer(ib, ia > 0 ? atom_types_from_one() : negative_atom_numbers(), Presence::required);
    // Without a position the dipole sits at the bond's centre; so does a
    // specific bond's dipole at position 0.
    double moment = 0.0, position = ia > 0 ? 0.5 : 0.0;
    values.real(moment, {}, Presence::required);
    values.real(position);
    values.end();
    if (values.refused()) continue;
    if (ia < 0) {
      specific.push_back({-ia, -ib, bond_between(-ia, -ib), moment, position});
      continue;
    }
    const DipoleTable& t = table_of_keyword(tables, r.keyword);
    std::string line = fmt::X(6) + fmt::I(ia, 4) + fmt::I(ib, 4) + fmt::X(4) + fmt::F(moment, 12, 3) +
                       fmt::F(position, 12, 3);
    if (t.ring != 0) line += fmt::X(3) + ring_label(t.ring);
    listing.line(line);
    // Referred to the smaller type: the same dipole seen from the other atom.
    store_pair_record(t, pair_key(ia, ib), ia <= ib ? moment : -moment, ia <= ib ? position : 1.0 - position);
  }

  std::vector<SpecificDipole> bonded;
  list_specific_bonds(specific, bonded);

  // The assignment, for the terms that use bond dipoles.
  if (!(term_switches.dipoleterm || term_switches.chgdplterm)) return;

  // Every bond from the types of its atoms, pointing from the lower type.
  const int nbond = bond_list.bond_count;
  const Array1<int>& type = atom_table.atom_type;
  std::vector<BondDipole> bond(static_cast<std::size_t>(nbond) + 1);
  const bool use_ring = ring_tables_in_use(tables);
  for (int k = 1; k <= nbond; ++k) {
    const int i = bond_list.bond_atoms(1, k), j = bond_list.bond_atoms(2, k);
    BondDipole& d = bond[static_cast<std::size_t>(k)];
    d.first = type(i) <= type(j) ? i : j;
    d.second = type(i) <= type(j) ? j : i;
    int size = 0;
    if (use_ring) ringsize(size, i, j, 0, 0);
    const DipoleTable& t = table_for_ring(tables, size);
    const int e = t.key.lookup(pair_key(type(i), type(j)));
    if (e == 0) continue;
    d.moment = t.first(e);
    d.position = t.second(e);
  }

  // Dipoles of specific bonds, over the values their types gave, pointing
  // from the record's second atom.
  for (const SpecificDipole& r : bonded) {
    BondDipole& d = bond[static_cast<std::size_t>(r.bond)];
    d.moment = d.first == r.second ? r.moment : -r.moment;
    d.position = d.first == r.second ? r.position : 1.0 - r.position;
  }

  // The bonds whose moment is not zero (a value that is not a number counts).
  BondDipoles& b = bond_dipoles;
  b.bdipole_count = 0;
  b.bdipole_list.assign(2, nbond, 0);
  b.bdipole_moment.assign(nbond, 0.0);
  b.bdipole_position.assign(nbond, 0.0);
  for (int k = 1; k <= nbond; ++k) {
    const BondDipole& d = bond[static_cast<std::size_t>(k)];
    if (d.moment == 0.0) continue;
    const int m = ++b.bdipole_count;
    b.bdipole_list(1, m) = d.first;
    b.bdipole_list(2, m) = d.second;
    b.bdipole_moment(m) = d.moment;
    b.bdipole_position(m) = d.position;
  }
  if (b.bdipole_count == 0) {
    term_switches.dipoleterm = false;
    term_switches.chgdplterm = false;
  }
}

}  // namespace varnos
