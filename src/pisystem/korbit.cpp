// Pi-system parameters: the PIATOM and PIBOND records of the keyword file,
// then per pi atom its electron count, ionization potential and one-centre
// repulsion (by atom class), per pi bond the set-up force constant and length
// with their changes per unit of bond order, and per torsion the set-up 2-fold
// amplitude that the SCF scales.
#include <string>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "pisystem/pisystem.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

PiOrbitalParams pi_orbital_params;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  pi_orbital_params = PiOrbitalParams{};
});

}  // namespace

namespace {

constexpr double hartree_per_ev = 0.03674932381786228;  // 1 / 27.21138503

// The pi-bond tables: d force in the first value, d length in the second.
using PibondTable = PairValueTable;

void read_piatom_records() {
  PrmPi& pp = prm_pi;
  AdditionalListing listing(" Additional Pisystem Atom Parameters :", fmt::X(6) + "Atom Type" + fmt::X(3) + "Electron" +
                                                                          fmt::X(3) + "Ionization" + fmt::X(3) +
                                                                          "Repulsion");
  for (const KeyRecord& r : key_records({"PIATOM"})) {
    LineValues values("KORBIT", r.line, OnRefusal::stop_after_setup);
    int t = 0;
    double electrons = 0.0, ionization = 0.0, repulsion = 0.0;
    if (values.integer(t, values_between(1, MAXCLASS).named("Atom Types"), Presence::required) &&
        values.real(electrons, pi_electron_counts(), Presence::required) &&
        values.real(ionization, {}, Presence::required))
      values.real(repulsion, {}, Presence::required);
    values.end();
    if (values.refused()) continue;
    listing.line(fmt::X(8) + fmt::I(t, 4) + fmt::X(3) + fmt::F(electrons, 10, 3) + fmt::X(3) +
                 fmt::F(ionization, 10, 3) + fmt::X(2) + fmt::F(repulsion, 10, 3));
    pp.prm_piatom_electrons(t) = electrons;
    pp.prm_piatom_ionization(t) = ionization;
    pp.prm_piatom_repulsion(t) = repulsion;
  }
}

void read_pibond_records(PibondTable (&tables)[3]) {
  AdditionalListing listing(" Additional Pisystem Bond Parameters :",
                            fmt::X(6) + "Atom Types" + fmt::X(7) + "d Force" + fmt::X(4) + "d Length");
  for (const KeyRecord& r : key_records({"PIBOND", "PIBOND5", "PIBOND4"})) {
    LineValues values("KORBIT", r.line, OnRefusal::stop_after_setup);
    int c1 = 0, c2 = 0;
    double dforce = 0.0, dlength = 0.0;
    if (values.integer(c1, atom_class_numbers(), Presence::required) &&
        values.integer(c2, atom_class_numbers(), Presence::required) && values.real(dforce, {}, Presence::required))
      values.real(dlength, {}, Presence::required);
    values.end();
    if (values.refused()) continue;
    const PibondTable& t = table_of_keyword(tables, r.keyword);
    std::string line = fmt::X(6) + class_columns({c1, c2}, 4) + fmt::X(5) + fmt::F(dforce, 11, 3) + fmt::F(dlength, 11, 3);
    if (t.ring != 0) line += fmt::X(3) + ring_label(t.ring);
    listing.line(line);
    store_pair_record(t, pair_key(c1, c2), dforce, dlength);
  }
}

// The atom needs a Slater exponent for its overlaps.  (Its electron count,
// read within pi_electron_counts() from every PIATOM record, keeps the
// piece's orbitals fillable.)
void check_pi_atom(int atom) {
  const int z = atom_properties.atomic_number(atom);
  if (slater_exponent(z) == 0.0) {
    write_message(" KORBIT  --  Pi-System Atom" + fmt::I(atom, 6) + " of Atomic Number" + fmt::I(z, 4) +
                  " has no Slater Exponent");
    output_control.abort_flag = true;
  }
}

}  // namespace

void korbit() {
  PrmPi& pp = prm_pi;
  PibondTable tables[] = {
      {"PIBOND", 0, pp.prm_pibond_key, pp.prm_pibond_dforce, pp.prm_pibond_dlength,
       " KORBIT  --  Too many Pisystem Bond Type Parameters"},
      {"PIBOND5", 5, pp.prm_pibond5_key, pp.prm_pibond5_dforce, pp.prm_pibond5_dlength,
       " KORBIT  --  Too many 5-Ring Pisystem Bond Type Parameters"},
      {"PIBOND4", 4, pp.prm_pibond4_key, pp.prm_pibond4_dforce, pp.prm_pibond4_dlength,
       " KORBIT  --  Too many 4-Ring Pisystem Bond Type Parameters"},
  };
  read_piatom_records();
  read_pibond_records(tables);

  // The assignment, for the pi-system.
  if (!term_switches.pisystem_term) return;
  const int n5 = tables[1].key.count(), n4 = tables[2].key.count();

  // Pi atoms, by atom type; a type without PIATOM values (or above the
  // table) gives zeros. Ionization potentials are energies of the bound
  // electron, negative; a positive one turns the sign of every heteroatom
  // resonance integral, so each type that gives one is named once.
  PiOrbitalParams& po = pi_orbital_params;
  const PiSystem& ps = pi_system;
  const int n = atom_table.atom_count;
  po.pi_electrons.assign(n, 0.0);
  po.pi_ionization.assign(n, 0.0);
  po.pi_repulsion.assign(n, 0.0);
  std::vector<bool> warned(MAXCLASS + 1, false);
  for (int i = 1; i <= ps.pi_atom_count; ++i) {
    const int a = ps.pi_atom_list(i);
    const int t = atom_table.atom_type(a);
    if (t >= 1 && t <= MAXCLASS) {
      po.pi_electrons(a) = pp.prm_piatom_electrons(t);
      po.pi_ionization(a) = pp.prm_piatom_ionization(t) * hartree_per_ev;
      po.pi_repulsion(a) = pp.prm_piatom_repulsion(t) * hartree_per_ev;
      if (pp.prm_piatom_ionization(t) > 0.0 && !warned[static_cast<std::size_t>(t)]) {
        warned[static_cast<std::size_t>(t)] = true;
        write_message(" KORBIT  --  Warning, Positive Ionization Potential of" +
                      fmt::F(pp.prm_piatom_ionization(t), 9, 3) + " eV for Pi-System Atom Type" + fmt::I(t, 5));
      }
    }
    check_pi_atom(a);
  }

  // Pi bonds: a bond in a 5- or 4-membered ring is looked up only in the
  // ring table of its size while that table has entries.
  const int nbond = bond_list.bond_count;
  po.pi_bond_force_base.assign(nbond, 0.0);
  po.pi_bond_length_base.assign(nbond, 0.0);
  po.pi_bond_force_slope.assign(nbond, 0.0);
  po.pi_bond_length_slope.assign(nbond, 0.0);
  const BondParams& bp = bond_params;
  HeadingBlock undefined(" Undefined Conjugated Pibond Parameters :",
                         " Type" + fmt::X(13) + "Atom Names" + fmt::X(11) + "Atom Classes");
  for (int m = 1; m <= ps.pi_bond_count; ++m) {
    const int b = ps.pi_bond_list(1, m);
    const int a1 = ps.pi_atom_list(ps.pi_bond_list(2, m));
    const int a2 = ps.pi_atom_list(ps.pi_bond_list(3, m));
    const int c1 = atom_properties.atom_class(a1), c2 = atom_properties.atom_class(a2);
    int size = 0;
    if (n5 > 0 || n4 > 0) {
      ringsize(size, a1, a2, 0, 0);
      if ((size == 5 && n5 == 0) || (size == 4 && n4 == 0) || (size != 5 && size != 4)) size = 0;
    }
    const PibondTable& t = size == 5 ? tables[1] : size == 4 ? tables[2] : tables[0];
    const int e = t.key.lookup(pair_key(c1, c2));
    if (e == 0) {
      undefined.line(" " + (size != 0 ? ring_label(size) : std::string("Pibond")) + fmt::X(5) + atom_label(a1) +
                     atom_label(a2) + fmt::X(7) + class_columns({c1, c2}, 5));
      output_control.abort_flag = true;
      continue;
    }
    po.pi_bond_force_base(b) = b <= bp.bond_k.size() ? bp.bond_k(b) : 0.0;
    po.pi_bond_length_base(b) = b <= bp.bond_length.size() ? bp.bond_length(b) : 0.0;
    po.pi_bond_force_slope(b) = t.first(e);
    po.pi_bond_length_slope(b) = t.second(e);
  }

  // Set-up 2-fold amplitude of every torsion.
  const int ntors = torsion_list.torsion_count;
  const Array2<double>& fold2 = torsion_params.torsion_fold2;
  po.pi_torsion_base.assign(ntors, 0.0);
  for (int t = 1; t <= ntors; ++t) po.pi_torsion_base(t) = t <= fold2.size2() ? fold2(1, t) : 0.0;
}

}  // namespace varnos
