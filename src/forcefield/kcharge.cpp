// Partial charges: per atom type from CHARGE records, under MMFF94 from formal
// charges shared with the neighbours plus bond charge increments, and per atom
// from keyword-file CHARGE records with a negative number.  The charged atoms
// become the sites of the charge terms.
#include <string>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/mechanic.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/type_or_atom.h"
#include "frame/format.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/charges.h"
#include "system/ff_settings.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// Scans the atoms bonded to this one and stops at the first whose type is in the list; an atom
// without bonds gives false.
bool has_neighbor_of_type(int atom, std::initializer_list<int> types) {
  for (int k = 1; k <= connectivity.count_12(atom); ++k) {
    const int t = atom_table.atom_type(connectivity.list_12(k, atom));
    for (int wanted : types)
      if (t == wanted) return true;
  }
  return false;
}

// The MMFF94 charges of every atom into charge_value (per atom).
void mmff_charges(Array1<double>& q) {
  const PrmMmff& m = prm_mmff;
  const int n = atom_table.atom_count;
  const Array1<int>& cls = atom_properties.atom_class;
  const Array1<int>& type = atom_table.atom_type;
  // Indexed by atom number, so element 0 stays unused. All formal charges are worked out before
  // the main loop because each atom also draws on those of its neighbours.
  std::vector<double> fc(static_cast<std::size_t>(n + 1), 0.0);
  for (int i = 1; i <= n; ++i) fc[static_cast<std::size_t>(i)] = mmff_formal_charge(i);
  auto shares = [&](int i) { return fc[static_cast<std::size_t>(i)] < 0.0 || type(i) == 162; };
  for (int i = 1; i <= n; ++i) {
    q(i) = 0.0;
    // An atom the tables do not cover keeps charge 0.
    if (!mmff_atom_in_tables(i)) continue;
    const int ci = cls(i);
    const double fci = fc[static_cast<std::size_t>(i)];
    // The atom gives up the fraction pbci_adjust(ci) of its formal charge prop(1, ci) times, and
    // each neighbour picks up that fraction below. With a formal charge of -1, a fraction of 0.25
    // and a prop of 2, it keeps -0.5.
    const double scaled = fci * (1.0 - m.prop(1, ci) * m.pbci_adjust(ci));
    const int nk = connectivity.count_12(i);
    bool all_defined = true;
    for (int s = 1; s <= nk; ++s) {
      const int k = connectivity.list_12(s, i);
      // A single missing increment changes the treatment of the whole atom: it is then scaled
      // whatever its charge, and takes a share from each neighbour, not just from those that pass
      // shares().
      if (m.bci(cls(k), ci, m.pibond_either(i, k) ? 1 : 0) == MMFF_MISSING) all_defined = false;
    }
    double charge = all_defined ? (shares(i) ? scaled : fci) : scaled;
    for (int s = 1; s <= nk; ++s) {
      const int k = connectivity.list_12(s, i);
      const double w = m.bci(cls(k), ci, m.pibond_either(i, k) ? 1 : 0);
      if (!all_defined || shares(k)) charge += m.pbci_adjust(cls(k)) * fc[static_cast<std::size_t>(k)];
      charge += w != MMFF_MISSING ? w : m.pbci(ci) - m.pbci(cls(k));
    }
    q(i) = charge;
  }
}

}  // namespace

// The type alone decides, except for 113, 168 and 183, which also look at bonded atoms, so
// connectivity must be filled first. Type 183 gives -0.5 next to a type 87 and -1 otherwise.
// Unlisted types count as 0.
double mmff_formal_charge(int atom) {
  switch (atom_table.atom_type(atom)) {
    case 107: case 116: case 118: case 182: return -0.5;
    case 113: return has_neighbor_of_type(atom, {185}) ? -0.5 : 0.0;
    case 114: return -1.0 / 3.0;
    case 115: return -3.0;
    case 119: return -2.0 / 3.0;
    case 121: return -0.25;
    case 123: case 154: case 156: case 159: case 160: case 165: case 195: case 196: case 197: case 206: case 207:
    case 208: case 212: return 1.0;
    case 124: case 125: case 169: case 203: case 204: case 205: return -1.0;
    case 161: return 0.5;
    case 162: return 1.0 / 3.0;
    case 168: return has_neighbor_of_type(atom, {142, 168}) ? 1.0 : 0.0;
    case 183: return has_neighbor_of_type(atom, {87}) ? -0.5 : -1.0;
    case 201: case 209: case 210: case 211: case 213: case 214: return 2.0;
    case 202: return 3.0;
    default: return 0.0;
  }
}

// Packs the nonzero charges into consecutive sites in atom order. Charges 0, 0.4, 0, -0.4 give
// sites 1 and 2 for atoms 2 and 4, and site 0 marks the atoms without one. The counting pass sizes
// the arrays, so both loops must apply the same zero test.
void make_charge_sites(const Array1<double>& q) {
  ChargeSites& cs = charge_sites;
  const int n = static_cast<int>(q.size());
  cs.charge_site_of_atom.assign(n, 0);
  int count = 0;
  for (int i = 1; i <= n; ++i)
    if (q(i) != 0.0) ++count;
  cs.charge_value.assign(count, 0.0);
  cs.charge_atom.assign(count, 0);
  cs.charge_neighbor_atom.assign(count, 0);
  cs.charge_neutral_atom.assign(count, 0);
  cs.charge_count = 0;
  for (int i = 1; i <= n; ++i) {
    if (q(i) == 0.0) continue;
    const int k = ++cs.charge_count;
    cs.charge_site_of_atom(i) = k;
    // Each site starts as its own group; kcharge() may redirect the last two afterwards.
    cs.charge_atom(k) = cs.charge_neighbor_atom(k) = cs.charge_neutral_atom(k) = i;
    cs.charge_value(k) = q(i);
  }
}

// Atom types and connectivity must be in place before the call. When no term needs charges, it
// returns after the records, with the type table updated but the charge sites untouched.
void kcharge() {
  const int n = atom_table.atom_count;
  ChargeSites& cs = charge_sites;
  Array1<double>& type_charge = prm_charge.type_charge;

  // Keyword-file records: types into their table, atoms kept to replace the
  // per-type and MMFF94 charges; both listed.
  struct ChargeRecord {
    int atom;
    double charge;
  };
  std::vector<ChargeRecord> atom_records;
  AdditionalListing types(" Additional Atomic Partial Charge Parameters :",
                          fmt::X(5) + "Atom Type" + fmt::X(10) + "Charge");
  for (const KeyRecord& r : key_records({"CHARGE"})) {
    LineValues values("KCHARGE", r.line, OnRefusal::stop_after_setup);
    int number = 0;
    double charge = 0.0;
    if (read_type_or_atom(values, number)) values.real(charge, {}, Presence::required);
    values.end();
    // A refused record changes nothing, and the loop still checks the ones after it.
    if (values.refused()) continue;
    if (number < 0) {
      atom_records.push_back({-number, charge});
      continue;
    }
    type_charge(number) = charge;
    types.line(fmt::X(4) + fmt::I(number, 6) + fmt::X(8) + fmt::F(charge, 12, 4));
  }
  AdditionalListing atoms(" Additional Partial Charges for Specific Atoms :",
                          fmt::X(6) + "Atom" + fmt::X(14) + "Charge");
  for (const ChargeRecord& r : atom_records)
    atoms.line(fmt::X(4) + fmt::I(r.atom, 6) + fmt::X(8) + fmt::F(r.charge, 12, 4));

  // The assignment, for the terms that use partial charges.
  if (!(term_switches.chargeterm || term_switches.chgdplterm || term_switches.solvateterm)) return;

  // Charge of every atom (indexed by atom until the sites are compacted).
  Array1<double> q(n, 0.0);
  if (mmff94_rules()) {
    mmff_charges(q);
  } else {
    for (int i = 1; i <= n; ++i) {
      const int t = atom_table.atom_type(i);
      // A type outside 1 to MAXTYP gets charge 0 instead of indexing past the table.
      q(i) = t >= 1 && t <= MAXTYP ? type_charge(t) : 0.0;
    }
  }
  // Runs in record order, so the last record for an atom wins. A charge of 0 here leaves the atom
  // without a site, which is why this precedes the packing.
  for (const ChargeRecord& r : atom_records) q(r.atom) = r.charge;

  make_charge_sites(q);

  // A charged atom with one bond joins the group of its neighbour when that
  // neighbour has more than one charged neighbour.
  const ChargeSettings& settings = charge_settings;
  if (settings.neighbor_groups || settings.neutral_groups) {
    std::vector<int> charged_neighbors(static_cast<std::size_t>(n + 1), 0);
    for (int i = 1; i <= n; ++i)
      for (int s = 1; s <= connectivity.count_12(i); ++s)
        if (cs.charge_site_of_atom(connectivity.list_12(s, i)) != 0) ++charged_neighbors[static_cast<std::size_t>(i)];
    for (int k = 1; k <= cs.charge_count; ++k) {
      const int i = cs.charge_atom(k);
      if (connectivity.count_12(i) != 1) continue;
      const int b = connectivity.list_12(1, i);
      // The count includes atom i itself, so more than 1 means another charged atom shares b. In
      // water with all atoms charged, both hydrogens join the oxygen; in a charged diatomic each
      // atom stays on its own.
      if (charged_neighbors[static_cast<std::size_t>(b)] <= 1) continue;
      if (settings.neighbor_groups) cs.charge_neighbor_atom(k) = b;
      if (settings.neutral_groups) cs.charge_neutral_atom(k) = b;
    }
  }

  // The solvation switch is left as it was, even with no charged atom.
  if (cs.charge_count == 0) {
    term_switches.chargeterm = false;
    term_switches.chgdplterm = false;
  }
}

}  // namespace varnos
