// Bond dipoles: keyword-file DIPOLE records merged into the tables keyed by
// atom-type pairs (with tables of their own for bonds in three-, four- and
// five-membered rings), every bond assigned, dipoles of specific bonds, and
// the list of the bonds whose moment is not zero.
#include <cstdlib>
#include <string>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/list_read.h"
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

// The atom types of a type record, each within the type tables.
bool types_in_range(const KeyRecord& r, int a, int b) {
  for (int t : {a, b}) {
    if (t <= MAXTYP) continue;
    reject_key_record("KDIPOLE", r, "Atom Type " + std::to_string(t) + " out of Range");
    return false;
  }
  return true;
}

// The two numbers of a record (0 when unreadable), read before its values so
// that each record is read, and reported, in one pass only.
void record_numbers(const KeyRecord& r, int& a, int& b) {
  a = b = 0;
  ListReader(r.text).read_all(a, b);
}

// Dipoles of specific bonds: DIPOLE records with two negative atom numbers.
void specific_bonds(const std::vector<KeyRecord>& records, std::vector<BondDipole>& bond) {
  const int n = atom_table.atom_count;
  HeadingBlock listing(" Additional Bond Dipoles for Specific Bonds :",
                       fmt::X(5) + "Bonded Atoms" + fmt::X(7) + "Moment" + fmt::X(5) + "Position");
  for (const KeyRecord& r : records) {
    int ia, ib;
    record_numbers(r, ia, ib);
    if (r.keyword != "DIPOLE" || ia >= 0 || ib >= 0) continue;
    double moment = 0.0, position = 0.0;
    RecordReader reader("KDIPOLE", r);
    reader.read(ia, ib, moment, position);
    if (!reader.accepted_whole()) continue;
    // The title stands before the first such record, bonded or not.
    if (!output_control.suppress_listings) listing.start();
    const int a = -ia, b = -ib;
    if (a > n || b > n) {
      reject_key_record("KDIPOLE", r, "Atom " + std::to_string(a > n ? ia : ib) + " out of Range");
      continue;
    }
    const int k = bond_between(a, b);
    if (k == 0) continue;
    if (position == 0.0) position = 0.5;
    BondDipole& d = bond[static_cast<std::size_t>(k)];
    if (d.first == b) {
      d.moment = moment;
      d.position = position;
    } else {
      d.moment = -moment;
      d.position = 1.0 - position;
    }
    if (!output_control.suppress_listings)
      listing.line(fmt::X(4) + fmt::I(a, 5) + " -" + fmt::I(b, 5) + fmt::X(2) + fmt::F(moment, 12, 3) +
                   fmt::F(position, 12, 3));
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

  // Type records, referred to the smaller type.
  const std::vector<KeyRecord> records = key_records({"DIPOLE", "DIPOLE5", "DIPOLE4", "DIPOLE3"});
  AdditionalListing listing(" Additional Bond Dipole Moment Parameters :",
                            fmt::X(5) + "Atom Types" + fmt::X(9) + "Moment" + fmt::X(5) + "Position");
  for (const KeyRecord& r : records) {
    int ia, ib;
    record_numbers(r, ia, ib);
    if (ia < 1 || ib < 1) continue;
    double moment = 0.0, position = 0.5;
    RecordReader reader("KDIPOLE", r);
    reader.read(ia, ib, moment, position);
    if (!reader.accepted_whole() || !types_in_range(r, ia, ib)) continue;
    const DipoleTable& t = table_of_keyword(tables, r.keyword);
    std::string line = fmt::X(6) + fmt::I(ia, 4) + fmt::I(ib, 4) + fmt::X(4) + fmt::F(moment, 12, 3) +
                       fmt::F(position, 12, 3);
    if (t.ring != 0) line += fmt::X(3) + ring_label(t.ring);
    listing.line(line);
    // Referred to the smaller type: the same dipole seen from the other atom.
    store_pair_record(t, pair_key(ia, ib), ia <= ib ? moment : -moment, ia <= ib ? position : 1.0 - position);
  }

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

  specific_bonds(records, bond);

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
